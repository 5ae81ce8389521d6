#pragma once
// Display mode GBARS, the 3D bars: up to 16 shaded boxes in a 4 x 4 grid,
// one per used channel, as tall as the channel's level meter. They are drawn
// in software into a 320x200 off-screen picture over the background of
// ORBANDEL.PAK item 4, which is copied to the BIOS's 256-colour screen once
// per frame, so the boxes never flicker. The zero-bar flag (key T) also draws
// the flat boxes of silent channels.
#include <array>
#include <cstdint>
#include <span>

void GbarsStartMode();
void GbarsUpdateMode();
// Frees the off-screen picture and its copy of the background.
void GbarsLeaveMode();

// The off-screen picture: 320 bytes per row, 200 rows shown; the background
// item holds 64512 pixel bytes, which is also the picture's size.
constexpr int kStageWidth = 320;
constexpr int kStageRows = 200;
constexpr uint32_t kStageBytes = 64512;

struct ScreenCorner {
  int32_t x = 0;
  int32_t y = 0;
};

// The eight corners of the box of level L at grid column and row (0..3),
// turned by the fixed view and projected onto the 320x200 screen.
std::array<ScreenCorner, 8> BoxCorners(int column, int row, int level);

// Draws that box into the picture: each face turned toward the light is
// filled in its shade; the top face takes box_colour, the others their
// grey from the light falling on them.
void DrawBox(std::span<uint8_t> stage, int column, int row, int level, uint8_t box_colour);

// Fills a convex quadrilateral given in drawing order into the picture, row
// by row from the topmost corner, between the edge that runs to the previous
// corner (the left one) and the edge that runs to the next. Corners that wind
// anticlockwise on the screen draw nothing; rows outside 0..199 and columns
// outside 0..319 are dropped.
void FillQuadrilateral(std::span<uint8_t> stage, const std::array<ScreenCorner, 4>& corners,
                       uint8_t colour);
