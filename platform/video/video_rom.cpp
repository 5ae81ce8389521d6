/*
 * Supplies the fixed data behind the video BIOS: the ROM fonts, the list of VESA modes and the
 * default DAC palettes, and writes the ROM image into the machine's memory. A single mode table
 * feeds lookups, enumeration and the list in ROM, so the three agree. The palette loaders clear
 * the DAC array they are given and then fill it with 6-bit components; the 256-colour one takes
 * its first 16 entries from the text palette.
 */
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/video/private/video_bios_internal.h"

namespace pc {

namespace {
#include "platform/video/fonts/rom_font_8x16.inc"
#include "platform/video/fonts/rom_font_8x8.inc"

// Adding a row also lengthens the list in ROM by two bytes; with 16 modes and the terminator it
// takes 34. Each mode's picture must fit in kVideoMemoryBytes, because VbeGetModeInfo subtracts
// one from the number of pages that fit.
constexpr VesaMode kVesaModes[] = {
    {0x100, 640, 400, 8, DisplayFormat::kIndexed8},
    {0x101, 640, 480, 8, DisplayFormat::kIndexed8},
    {0x103, 800, 600, 8, DisplayFormat::kIndexed8},
    {0x105, 1024, 768, 8, DisplayFormat::kIndexed8},
    {0x107, 1280, 1024, 8, DisplayFormat::kIndexed8},
    {0x10D, 320, 200, 15, DisplayFormat::kDirect15},
    {0x10E, 320, 200, 16, DisplayFormat::kDirect16},
    {0x10F, 320, 200, 24, DisplayFormat::kDirect24},
    {0x110, 640, 480, 15, DisplayFormat::kDirect15},
    {0x111, 640, 480, 16, DisplayFormat::kDirect16},
    {0x112, 640, 480, 24, DisplayFormat::kDirect24},
    {0x113, 800, 600, 15, DisplayFormat::kDirect15},
    {0x114, 800, 600, 16, DisplayFormat::kDirect16},
    {0x115, 800, 600, 24, DisplayFormat::kDirect24},
    {0x116, 1024, 768, 15, DisplayFormat::kDirect15},
    {0x117, 1024, 768, 16, DisplayFormat::kDirect16},
};

// The index is not checked; callers keep it in 0..255 and the components in 0..63.
void SetEntry(std::array<uint8_t, 768>& dac, int index, uint8_t red, uint8_t green, uint8_t blue) {
  dac[index * 3] = red;
  dac[index * 3 + 1] = green;
  dac[index * 3 + 2] = blue;
}

// 24 hues around the colour wheel from a set of five levels: the hue steps
// from blue through magenta, red, yellow, green and cyan back to blue.
void HueRing(std::array<uint8_t, 768>& dac, int first, const uint8_t (&level)[5]) {
  // Each sector of four steps holds one component high and moves another, while the third stays
  // low. With levels 0, 16, 31, 47, 63, hue 5 is sector 1, step 1: red 63, green 0, blue 47. A
  // rising component stops at level 3, and the next sector's first step completes it at level 4,
  // so no colour repeats at the joins.
  for (int hue = 0; hue < 24; ++hue) {
    const int sector = hue / 4;
    const int step = hue % 4;
    const uint8_t rising = level[step];
    const uint8_t falling = level[4 - step];
    const uint8_t high = level[4];
    const uint8_t low = level[0];
    uint8_t red = low, green = low, blue = low;
    switch (sector) {
      case 0:
        red = rising;
        blue = high;
        break;
      case 1:
        red = high;
        blue = falling;
        break;
      case 2:
        red = high;
        green = rising;
        break;
      case 3:
        red = falling;
        green = high;
        break;
      case 4:
        green = high;
        blue = rising;
        break;
      default:
        green = falling;
        blue = high;
        break;
    }
    SetEntry(dac, first + hue, red, green, blue);
  }
}

}  // namespace

std::span<const uint8_t> RomFont8x8() { return kRomFont8x8; }
std::span<const uint8_t> RomFont8x16() { return kRomFont8x16; }

void LoadDefaultTextPalette(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  // Each of the six colour bits adds two thirds (bits 0-2: blue, green, red)
  // or one third (bits 3-5) of full intensity.
  for (int index = 0; index < 64; ++index) {
    // Index 20 has bits 2 and 4 set, giving red 42, green 21, blue 0, which is brown. Both bits
    // together give 42 + 21 = 63, the DAC maximum.
    auto component = [index](int primary_bit, int secondary_bit) {
      return static_cast<uint8_t>(((index >> primary_bit) & 1) * 42 +
                                  ((index >> secondary_bit) & 1) * 21);
    };
    SetEntry(dac, index, component(2, 5), component(1, 4), component(0, 3));
  }
}

void LoadDefault256Palette(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  // Positions in the 64-entry text palette. Colour 6 uses entry 20 for brown, where entry 6 would
  // give dark yellow; 56-63 are the bright colours.
  static constexpr uint8_t kCgaColours[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                              56, 57, 58, 59, 60, 61, 62, 63};
  // Built in a separate array so that the text palette's other entries do not end up in the
  // result.
  std::array<uint8_t, 768> text{};
  LoadDefaultTextPalette(text);
  for (int index = 0; index < 16; ++index) {
    SetEntry(dac, index, text[kCgaColours[index] * 3], text[kCgaColours[index] * 3 + 1],
             text[kCgaColours[index] * 3 + 2]);
  }
  static constexpr uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  for (int index = 0; index < 16; ++index)
    SetEntry(dac, 16 + index, kGreys[index], kGreys[index], kGreys[index]);
  // Three intensities, each in full, half and low saturation.
  static constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Nine rings of 24 fill entries 32 to 247; 248 to 255 stay black from the initial fill.
  for (int ring = 0; ring < 9; ++ring) HueRing(dac, 32 + ring * 24, kLevels[ring]);
}

std::span<const VesaMode> VesaModes() { return kVesaModes; }

// Needs an exact number, so callers strip the flag bits first. The result points into the static
// table, or is null for an unknown mode.
const VesaMode* FindVesaMode(uint16_t number) {
  for (const VesaMode& mode : kVesaModes) {
    if (mode.number == number) return &mode;
  }
  return nullptr;
}

void WriteVideoRom(Machine& machine) {
  uint8_t* rom = machine.memory() + LinearAddress(kVideoRomSegment, 0);
  // 55h AAh is the signature that marks an adapter ROM on a PC; the length byte after it gives 40h
  // * 512 = 32768 bytes.
  rom[0] = 0x55;
  rom[1] = 0xAA;
  rom[2] = 0x40;  // 32 KiB in 512-byte units
  std::memcpy(rom + kRomOemStringOffset, kVideoOemName, sizeof(kVideoOemName));
  // Little-endian words ended by FFFFh: mode 10Dh is stored as 0Dh, 01h. VbeGetControllerInfo
  // hands programs a far pointer to this offset.
  uint8_t* list = rom + kRomModeListOffset;
  for (const VesaMode& mode : kVesaModes) {
    *list++ = static_cast<uint8_t>(mode.number);
    *list++ = static_cast<uint8_t>(mode.number >> 8);
  }
  *list++ = 0xFF;
  *list++ = 0xFF;
  std::memcpy(rom + kRomFont8x8Offset, kRomFont8x8, sizeof(kRomFont8x8));
  std::memcpy(rom + kRomFont8x16Offset, kRomFont8x16, sizeof(kRomFont8x16));
}

}  // namespace pc
