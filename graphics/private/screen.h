#pragma once
// Inside the graphics library: the geometry of the mode set last and the row
// writers that move whole runs of pixels through the bank window. Each gives
// exactly what PutPixel or GetPixel point by point would, 16-bit wrap of the
// column included, but copies the on-screen part of a row bank by bank.
#include <cstdint>
#include <span>

namespace graphics_internal {

// The screen as the last successful mode set left it. The primitives clip
// against this, not against ModeInfo, which mode queries overwrite.
struct Screen {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bytes_per_line = 0;
  uint16_t window_segment = 0xA000;
  uint16_t granularity_kb = 64;
};
const Screen& CurrentScreen();

// count pixels of colour from (x, y) rightwards.
void FillPixels(uint16_t x, uint16_t y, uint32_t count, uint8_t colour);
// pixels to (x, y) rightwards.
void WritePixels(uint16_t x, uint16_t y, std::span<const uint8_t> pixels);
// The screen under (x, y) rightwards; 0 for points off the screen.
void ReadPixels(uint16_t x, uint16_t y, std::span<uint8_t> pixels);

// Desktop state cleared by the unit start.
void ResetScreen();

}  // namespace graphics_internal
