#pragma once
// The shell's headless machine with a graphics screen: a VESA mode set through
// the desktop, the machine's ROM font as DesktopFont, and readers that take
// pixels and text back out of video memory. Text is read cell by cell: a cell
// shows a character when its pixels in the given colour are exactly that
// character's glyph and the cell's ninth column has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "graphics/desktop.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "tests/shell/shell_fixture.h"

namespace header_band_test {

// The machine's own 8x16 ROM font, which every test screen draws with.
inline Font RomFont() {
  Font font{};
  const VideoFarPointer rom = VideoRomFont(16);
  for (size_t i = 0; i < font.size(); ++i) {
    font[i] = *FarPtr(rom.segment, static_cast<uint16_t>(rom.offset + i));
  }
  return font;
}

class GraphicsScreenTest : public shell_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    DesktopFont = RomFont();
    SetFont(&DesktopFont);
  }

  void SetScreen(uint16_t selector) { desktop_.Init(selector, true); }
  // Every pixel of the screen in colour, as the modes paint their backgrounds.
  void PaintScreen(uint8_t colour) {
    SetColor(colour);
    for (int y = 0; y < YRes(); ++y) {
      HLine(0, static_cast<int16_t>(y), static_cast<int16_t>(XRes() - 1));
    }
  }

  uint8_t Pixel(int x, int y) const {
    return harness_->VideoMemory()[static_cast<size_t>(y) * ModeInfo.bytes_per_scan_line +
                                   static_cast<size_t>(x)];
  }
  // Whether every pixel of the box (both corners included) has one of the colours.
  bool OnlyColours(int x1, int y1, int x2, int y2, std::initializer_list<uint8_t> colours) const {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        bool known = false;
        for (const uint8_t colour : colours) known = known || Pixel(x, y) == colour;
        if (!known) return false;
      }
    }
    return true;
  }
  // The characters of count cells from the cell whose left pixel is x, top
  // row y, drawn in colour; '?' for a cell that shows no character.
  std::string ReadText(int x, int y, int count, uint8_t colour) const {
    std::string text;
    for (int n = 0; n < count; ++n) text += CellCharacter(x + 9 * n, y, colour);
    return text;
  }
  // The DAC entry as the program left it.
  std::string PaletteEntry(uint8_t index) const {
    uint8_t red = 0, green = 0, blue = 0;
    harness_->Palette(index, red, green, blue);
    return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
  }

  TGrafDesktop desktop_;

 private:
  bool GlyphMatches(int x, int y, uint8_t colour, uint8_t character) const {
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits = DesktopFont[size_t{character} * 16 + static_cast<size_t>(row)];
      for (int column = 0; column < 8; ++column) {
        const bool set = (bits & (0x80 >> column)) != 0;
        if (set != (Pixel(x + column, y + row) == colour)) return false;
      }
    }
    return true;
  }
  char CellCharacter(int x, int y, uint8_t colour) const {
    for (int row = 0; row < 16; ++row) {
      if (Pixel(x + 8, y + row) == colour) return '?';
    }
    // Blank glyphs all read as the space; printable ASCII before the rest.
    if (GlyphMatches(x, y, colour, ' ')) return ' ';
    for (int character = 0x21; character < 0x7F; ++character) {
      if (GlyphMatches(x, y, colour, static_cast<uint8_t>(character))) {
        return static_cast<char>(character);
      }
    }
    for (int character = 0; character < 256; ++character) {
      if (character >= 0x20 && character < 0x7F) continue;
      if (GlyphMatches(x, y, colour, static_cast<uint8_t>(character))) {
        return static_cast<char>(character);
      }
    }
    return '?';
  }
};

}  // namespace header_band_test
