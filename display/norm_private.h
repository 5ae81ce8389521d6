#pragma once
// The tracking screen's layout, characters and state, shared by its frame
// (norm_frame.cpp) and its refresh (norm.cpp).
#include <array>
#include <cstdint>
#include <string_view>

namespace norm {

constexpr uint8_t kScreenColumns = 80;
constexpr uint8_t kTitleRow = 1;
constexpr uint8_t kFirstChannelRow = 7;
constexpr uint8_t kNewestGridRow = 48;

// Code page 437 frame characters.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kLeftJunction = '\xC3';
constexpr char kRightJunction = '\xB4';
constexpr char kDownJunction = '\xC2';
constexpr char kUpJunction = '\xC1';
constexpr char kCross = '\xC5';
constexpr char kGridDot = '\xFA';

struct State {
  uint8_t channel_rows = 0;
  // The attribute the field writers use.
  uint8_t field_colour = 3;
  // The engine row last drawn into the grid; 255 = none.
  uint8_t last_grid_row = 255;
  // Each channel's volume as of the last grid line; kept across modules.
  std::array<uint8_t, 32> remembered_volumes{};
  // Each channel's note text ("C-4", three grid dots when silent).
  std::array<std::array<char, 3>, 32> note_texts{};
};

extern State state;

// The grid's first row: below the channel rows and the second separator.
inline uint8_t FirstGridRow() { return static_cast<uint8_t>(8 + state.channel_rows); }

void WriteTitleRow(bool armed);
void WriteHelpLine(std::string_view text);
// Rows 1 to 50 as the screen starts: title, frame, empty grid, help line.
void DrawFrame();

}  // namespace norm
