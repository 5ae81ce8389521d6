// A small program for the virtual PC that shows what the window front end
// draws: first an 80x50 colour text screen written with the direct writes and
// the colour markup, then (on a key) an 800x600 test picture in 256 colours
// drawn through the VESA bank window. "auto" on the command line moves on by
// itself after three seconds of each screen, for unattended screenshots.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/multiplex.h"
#include "platform/host/host.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/host_events.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "platform/video/video.h"
#include "support/textout.h"

namespace {

// Set by main before the machine starts and only read afterwards.
bool automatic = false;

// In 256 colours a pixel is one byte, so the width is also the length of a line in the address
// sums below.
constexpr uint16_t kWidth = 800;
constexpr uint16_t kHeight = 600;

// Waits for a key (or, when automatic, for three seconds); false when the
// window was closed instead.
bool WaitForKey() {
  // The deadline is fixed on entry and in machine time; without the automatic mode it is never
  // looked at.
  const pc::MachineTime until = MachineNow() + 3 * pc::kNanosecondsPerSecond;
  for (;;) {
    // Checked before the keyboard, so closing the window wins over a key that is already waiting.
    if (HostCloseRequested()) return false;
    if (KeyAvailable()) {
      // Takes the key out of the buffer; left there, it would end the next wait at once.
      ReadKey();
      return true;
    }
    if (automatic && MachineNow() >= until) return true;
  }
}

// Columns and rows count from 1, and top must lie above bottom. DrawFrame(2, 49) puts sides on
// rows 3 to 48, and each edge is 1 + 78 + 1 = 80 cells. The dark grey attribute stays set
// afterwards.
void DrawFrame(uint8_t top, uint8_t bottom) {
  SetTextAttribute(0x08);
  FastWriteAt(1, top, "\xDA" + std::string(78, '\xC4') + "\xBF");
  for (uint8_t row = top + 1; row < bottom; ++row) {
    FastWriteAt(1, row, "\xB3");
    FastWriteAt(80, row, "\xB3");
  }
  FastWriteAt(1, bottom, "\xC0" + std::string(78, '\xC4') + "\xD9");
}

void TextScreen() {
  SetTextRows(50);
  // With blinking off, attribute bit 7 selects a bright background, which the row of 16
  // backgrounds relies on.
  VideoSetBlink(false);
  const VideoCursor cursor = VideoGetCursor(0);
  // Bit 5 of the start line switches the text cursor off; the end line is kept as it was.
  VideoSetCursorShape(static_cast<uint8_t>(cursor.start_line | 0x20), cursor.end_line);

  SetTextAttribute(0x70);
  FastWriteAt(1, 1, std::string(80, ' '));
  FastWriteAt(28, 1, "Orbandel Player demonstration");
  DrawFrame(2, 49);

  WriteMarkupAt(3, 3, "\\7Text colours through the markup: a backslash and one hexadecimal digit.");
  const char digits[] = "0123456789ABCDEF";
  for (int colour = 0; colour < 16; ++colour) {
    // The markup takes one digit after the backslash, so the c of "colour" remains text. Colour 10
    // gives the label "colour A" and four blocks in colour A, at column 41 of row 7.
    std::string text = "\\7colour ";
    text += digits[colour];
    text += "  \\";
    text += digits[colour];
    text += "\xDB\xDB\xDB\xDB";
    WriteMarkupAt(static_cast<uint8_t>(3 + (colour % 4) * 19), static_cast<uint8_t>(5 + colour / 4),
                  text);
  }

  WriteMarkupAt(3, 10, "\\7Backgrounds with blinking off (attribute bit 7 gives bright ones):");
  for (int background = 0; background < 16; ++background) {
    // The background is the high half of the attribute, so 9 gives 9Fh. Background 15 takes black
    // letters, since white ones would vanish on it.
    SetTextAttribute(static_cast<uint8_t>(background << 4 | (background == 15 ? 0 : 15)));
    FastWriteAt(static_cast<uint16_t>(3 + background * 4), 11,
                " " + std::string(1, digits[background]) + "  ");
  }

  WriteMarkupAt(3, 13, "\\7The 256 characters of code page 437 (ROM 8x8 font, 9-pixel cells):");
  for (int character = 0; character < 256; ++character) {
    // Every sixteenth character is cyan, which marks where a new high hexadecimal digit begins.
    SetTextAttribute(character % 16 == 0 ? 0x0B : 0x0F);
    const char cell = static_cast<char>(character);
    // Character 65 lands at column 10 of row 17. The view has length 1, so character 0 is written
    // like the others.
    FastWriteAt(static_cast<uint16_t>(8 + (character % 32) * 2),
                static_cast<uint16_t>(15 + character / 32), std::string_view(&cell, 1));
  }

  WriteMarkupAt(3, 25, "\\7Line graphics join across the ninth pixel column:");
  SetTextAttribute(0x0E);
  // VGA repeats the eighth pixel column in the ninth for codes C0h to DFh. The horizontal lines
  // C4h and CDh lie in that range and join up, while the shades B0h to B2h lie outside it.
  FastWriteAt(8, 27,
              "\xC9\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xBB  \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF  "
              "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB");
  FastWriteAt(8, 28, "\xBA    \xBA    \xBA  \xB3   \xB3   \xB3  \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB");
  FastWriteAt(8, 29,
              "\xC8\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xCD\xBC  \xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9  "
              "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB");

  WriteMarkupAt(3, 32, "\\7Messages as the player writes them:");
  // Since one digit is the whole colour code, "\\B4 channels" is colour B followed by the text "4
  // channels", and "\\E128 kB" is colour E followed by "128 kB".
  WriteMarkupAt(
      5, 34,
      "\\7Module \\Fspace_debris.mod\\7 loaded: \\B4 channels\\7, \\E128 kB\\7 of card memory.");
  WriteMarkupAt(5, 35, "\\CError:\\7 the file \\Fbroken.xm\\7 is not a module.");
  WriteMarkupAt(5, 36, "\\8Dark grey for what matters least.");

  SetTextAttribute(0x1F);
  FastWriteAt(1, 50, std::string(80, ' '));
  FastWriteAt(3, 50, "Press any key for the 800x600 test picture");
  SetTextAttribute(0x07);
}

// Pixels through the bank window, switching banks only when needed.
class BankedScreen {
 public:
  void Put(uint32_t x, uint32_t y, uint8_t colour) {
    if (x >= kWidth || y >= kHeight) return;
    const uint32_t address = y * kWidth + x;
    const auto bank = static_cast<uint16_t>(address >> 16);
    if (bank != bank_) {
      VbeSetWindow(0, bank);
      bank_ = bank;
    }
    *FarPtr(0xA000, static_cast<uint16_t>(address)) = colour;
  }

 private:
  // No pixel has this bank (the highest is 7), so the first Put always selects one. Nothing else
  // may move the window while the object is in use, or the remembered bank would be wrong.
  uint16_t bank_ = 0xFFFF;
};

// 16 text colours, then ramps of grey, red, green and blue (32 steps each),
// then a hue wheel of 96 entries.
void LoadTestPalette() {
  // Sets the first entry once; the DAC then moves on by itself after each three writes to 3C9h.
  // The writes below must therefore stay complete and in order. They fill 16 + 128 + 96 = 240
  // entries and leave 240 to 255 alone.
  PortOut8(0x3C8, 0);
  static constexpr uint8_t kText[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (const auto& entry : kText) {
    for (uint8_t component : entry) PortOut8(0x3C9, component);
  }
  for (int ramp = 0; ramp < 4; ++ramp) {
    for (int step = 0; step < 32; ++step) {
      // Spreads 32 steps over the DAC's range of 0 to 63 with both ends reached; step 16 gives 32.
      const auto level = static_cast<uint8_t>(step * 63 / 31);
      // Ramp 0 raises all three components and becomes grey; the others raise one. The ramps start
      // at entries 16, 48, 80 and 112.
      PortOut8(0x3C9, ramp == 0 || ramp == 1 ? level : 0);
      PortOut8(0x3C9, ramp == 0 || ramp == 2 ? level : 0);
      PortOut8(0x3C9, ramp == 0 || ramp == 3 ? level : 0);
    }
  }
  for (int hue = 0; hue < 96; ++hue) {
    // Each of the six sectors keeps one component full, one at zero and moves the third. Hue 40 is
    // sector 2 with rise 33, giving 0, 63, 33 in entry 184.
    const int sector = hue / 16;
    const auto rise = static_cast<uint8_t>((hue % 16) * 63 / 15);
    const auto fall = static_cast<uint8_t>(63 - rise);
    uint8_t rgb[3] = {0, 0, 0};
    switch (sector) {
      case 0:
        rgb[0] = 63;
        rgb[1] = rise;
        break;
      case 1:
        rgb[0] = fall;
        rgb[1] = 63;
        break;
      case 2:
        rgb[1] = 63;
        rgb[2] = rise;
        break;
      case 3:
        rgb[1] = fall;
        rgb[2] = 63;
        break;
      case 4:
        rgb[0] = rise;
        rgb[2] = 63;
        break;
      default:
        rgb[0] = 63;
        rgb[2] = fall;
        break;
    }
    for (uint8_t component : rgb) PortOut8(0x3C9, component);
  }
}

void DrawText(BankedScreen& screen, uint32_t x, uint32_t y, std::string_view text, uint8_t colour) {
  const VideoFarPointer font = VideoRomFont(16);
  const uint8_t* glyphs = FarPtr(font.segment, font.offset);
  for (size_t index = 0; index < text.size(); ++index) {
    // The cast keeps characters from 80h up from becoming a negative index. A glyph is 16 bytes,
    // one for each row, with the leftmost pixel in bit 7.
    const uint8_t* glyph = glyphs + static_cast<uint8_t>(text[index]) * 16;
    for (uint32_t row = 0; row < 16; ++row) {
      for (uint32_t bit = 0; bit < 8; ++bit) {
        // Only set bits are drawn, so the picture shows through around the letters. The step of 9
        // leaves one empty column between them.
        if (glyph[row] & (0x80 >> bit))
          screen.Put(x + static_cast<uint32_t>(index) * 9 + bit, y + row, colour);
      }
    }
  }
}

void TestPicture() {
  // The mode comes first because setting it loads a default palette over the one in force.
  VbeSetMode(0x103);
  LoadTestPalette();
  BankedScreen screen;
  // Bands from the top: the hue wheel, the 16 text colours, then the grey,
  // red, green and blue ramps.
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t colour = static_cast<uint8_t>(144 + x * 96 / kWidth);
      if (y >= 300) colour = static_cast<uint8_t>(16 + (x * 32 / kWidth));    // grey ramp
      if (y >= 380) colour = static_cast<uint8_t>(48 + (x * 32 / kWidth));    // red
      if (y >= 460) colour = static_cast<uint8_t>(80 + (x * 32 / kWidth));    // green
      if (y >= 540) colour = static_cast<uint8_t>(112 + (x * 32 / kWidth));   // blue
      if (y >= 200 && y < 300) colour = static_cast<uint8_t>((x / 50) % 16);  // the 16 text colours
      screen.Put(x, y, colour);
    }
  }
  // A white grid every 100 pixels and a border, to judge geometry and aspect.
  for (uint32_t x = 0; x < kWidth; x += 100) {
    for (uint32_t y = 0; y < kHeight; ++y) screen.Put(x, y, 15);
  }
  for (uint32_t y = 0; y < kHeight; y += 100) {
    for (uint32_t x = 0; x < kWidth; ++x) screen.Put(x, y, 15);
  }
  // The grid stops at x 700 and y 500, so the bottom and right edges, at 599 and 799, need lines
  // of their own.
  for (uint32_t x = 0; x < kWidth; ++x) {
    screen.Put(x, kHeight - 1, 15);
  }
  for (uint32_t y = 0; y < kHeight; ++y) screen.Put(kWidth - 1, y, 15);
  // A circle should look round in the window: radius 150 around the centre.
  for (int step = 0; step < 3600; ++step) {
    // Steps of a tenth of a degree put about four points on each pixel of the outline, some 942
    // pixels long, so it has no gaps.
    const double angle = step * 3.14159265358979 / 1800;
    const double radius = 150;
    screen.Put(static_cast<uint32_t>(400 + radius * std::cos(angle)),
               static_cast<uint32_t>(300 + radius * std::sin(angle)), 0);
  }
  DrawText(screen, 280, 110, "Orbandel Player  800x600x256", 0);
  // The same text in white, one pixel further right and down; it has to come second to lie over
  // the black one, which remains as an edge.
  DrawText(screen, 281, 111, "Orbandel Player  800x600x256", 15);
  DrawText(screen, 262, 140, "VESA mode 103h, 64 KiB bank window", 15);
}

int DemoMain() {
  MultiplexSetTitle("Orbandel Player demonstration");
  TextScreen();
  if (!WaitForKey()) return 0;
  TestPicture();
  // The result does not matter here, since a key, the timeout and a closed window all lead back to
  // text mode and the end.
  WaitForKey();
  VideoSetMode(0x03);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    // The word counts at any position. It has to be found before RunOnMachine starts DemoMain, and
    // the arguments are still passed on unchanged.
    if (std::string_view(argv[index]) == "auto") automatic = true;
  }
  return RunOnMachine(argc, argv, DemoMain);
}
