// Interrupt 10h: mode sets, cursor, palette and character generator services.
#include <algorithm>
#include <cstring>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/video/private/video_bios_internal.h"
#include "platform/video/video.h"

namespace pc {

namespace {

// BIOS data area fields kept by the video BIOS.
constexpr uint32_t kBdaMode = 0x449;
// These are linear addresses: 0x44A is 0040:004A in segment form.
constexpr uint32_t kBdaColumns = 0x44A;
constexpr uint32_t kBdaPageSize = 0x44C;
constexpr uint32_t kBdaPageStart = 0x44E;
constexpr uint32_t kBdaCursorPositions = 0x450;  // 8 pages of (column, row)
constexpr uint32_t kBdaCursorShape = 0x460;      // end line, then start line
constexpr uint32_t kBdaActivePage = 0x462;
constexpr uint32_t kBdaCrtcPort = 0x463;
constexpr uint32_t kBdaModeControl = 0x465;
constexpr uint32_t kBdaCgaPalette = 0x466;
constexpr uint32_t kBdaRowsMinusOne = 0x484;
constexpr uint32_t kBdaCharHeight = 0x485;
constexpr uint32_t kBdaEgaMisc = 0x487;
constexpr uint32_t kBdaEgaSwitches = 0x488;
constexpr uint32_t kBdaVgaFlags = 0x489;
constexpr uint32_t kBdaDisplayCombination = 0x48A;

constexpr uint8_t kVgaFlagVgaActive = 0x01;
constexpr uint8_t kVgaFlagNoDefaultPalette = 0x08;
constexpr uint8_t kVgaFlag400Lines = 0x10;
constexpr uint8_t kVgaFlag200Lines = 0x80;
constexpr uint8_t kModeControlBlink = 0x20;

constexpr uint32_t kTextBufferAddress = 0xB8000;
constexpr uint32_t kTextBufferBytes = 0x8000;
constexpr uint16_t kTextScanLines = 400;
constexpr uint16_t kDefaultCursorShape = 0x0607;

// Each entry picks one of the 64 EGA colours that the default text palette puts in the DAC. Colour
// 6 maps to 20, which is brown rather than dark yellow, and colours 8 to 15 map to the bright set
// 56 to 63.
constexpr uint8_t kDefaultAttributePalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

// Gives a reference into machine memory, so the same call serves reads, assignments and bit
// changes.
uint8_t& Bda8(Machine& machine, uint32_t address) { return machine.memory()[address]; }

// Words are little-endian in PC memory. Building them from bytes works on any host and at odd
// addresses such as 0x463.
uint16_t Bda16(Machine& machine, uint32_t address) {
  return static_cast<uint16_t>(machine.memory()[address] | (machine.memory()[address + 1] << 8));
}

void SetBda16(Machine& machine, uint32_t address, uint16_t value) {
  machine.memory()[address] = static_cast<uint8_t>(value);
  machine.memory()[address + 1] = static_cast<uint8_t>(value >> 8);
}

bool InTextMode(const VideoCard& card) { return card.layout().format == DisplayFormat::kText; }

// The VGA BIOS takes cursor shapes in CGA lines (0..7) and stretches them to
// the character height, so a program written for 8-line cells keeps working.
void ProgramCursorShape(Machine& machine, VideoCard& card) {
  const uint16_t shape = Bda16(machine, kBdaCursorShape);
  uint8_t start = static_cast<uint8_t>(shape >> 8);
  uint8_t end = static_cast<uint8_t>(shape);
  const uint8_t height = std::max<uint8_t>(Bda8(machine, kBdaCharHeight), 1);
  // Bit 5 hides the cursor. It is set aside before the scaling and put back in CRTC register 0Ah.
  const uint8_t hidden = start & 0x20;
  start &= 0x1F;
  end &= 0x1F;
  // Shapes with a line above 7 are taken as real scan lines and pass unscaled. The default shape 6
  // to 7 in a 16-line cell becomes 6 * 16 / 8 + 1 = 13 to 7 * 16 / 8 = 14.
  if (height > 8 && start <= 7 && end <= 7) {
    start = static_cast<uint8_t>(start * height / 8 + 1);
    end = static_cast<uint8_t>(end * height / 8);
  }
  card.crtc()[0x0A] = static_cast<uint8_t>(hidden | start);
  card.crtc()[0x0B] = end;
}

// Works from the BIOS data area alone, so columns, page start and cursor position must be stored
// before the call. The register counts cells while the page start is in bytes, hence the halving:
// page start 4096, row 2, column 5 at 80 columns gives 2048 + 160 + 5 = 2213, written as 08h and
// A5h.
void ProgramCursorLocation(Machine& machine, VideoCard& card) {
  const uint8_t page = Bda8(machine, kBdaActivePage) & 7;
  const uint8_t column = Bda8(machine, kBdaCursorPositions + page * 2);
  const uint8_t row = Bda8(machine, kBdaCursorPositions + page * 2 + 1);
  const uint16_t location = static_cast<uint16_t>(Bda16(machine, kBdaPageStart) / 2 +
                                                  row * Bda16(machine, kBdaColumns) + column);
  card.crtc()[0x0E] = static_cast<uint8_t>(location >> 8);
  card.crtc()[0x0F] = static_cast<uint8_t>(location);
}

// Text geometry after a mode set or a font load: rows = 400 / character height.
void SetTextGeometry(Machine& machine, VideoCard& card, uint8_t char_height) {
  // The column count comes from the current layout, so a text layout must already be set; only the
  // row count is worked out here.
  const uint16_t columns = card.layout().width;
  // Rounds down: 14-line characters give 28 rows. Callers must not pass a height of 0.
  const uint16_t rows = static_cast<uint16_t>(kTextScanLines / char_height);
  card.set_layout({DisplayFormat::kText, columns, rows, static_cast<uint16_t>(columns * 2)});
  // The low five bits of register 09h hold the height minus one, so heights 1 to 32 fit; the upper
  // three bits are kept.
  card.crtc()[0x09] = static_cast<uint8_t>((card.crtc()[0x09] & 0xE0) | (char_height - 1));
  Bda8(machine, kBdaRowsMinusOne) = static_cast<uint8_t>(rows - 1);
  SetBda16(machine, kBdaCharHeight, char_height);
  // Page size rounded up to 256 bytes: 4096 for 80x25, 8192 for 80x50.
  SetBda16(machine, kBdaPageSize, static_cast<uint16_t>((rows * columns * 2 + 0xFF) & ~0xFF));
  // A shape the program chose is lost here, after a font load as well as a mode set. The default
  // is stretched to the new height, so the height must be stored first.
  SetBda16(machine, kBdaCursorShape, kDefaultCursorShape);
  ProgramCursorShape(machine, card);
}

// Copies glyphs into a font block, where a character has a 32-byte slot whatever its height:
// character 65 starts 65 * 32 = 2080 bytes into the block. The caller must keep bytes_per_glyph
// within 32, or the copy would run into the next slot.
void LoadGlyphs(VideoCard& card, std::span<const uint8_t> glyphs, uint8_t bytes_per_glyph,
                uint16_t first, uint16_t count, uint8_t block) {
  std::span<uint8_t> fonts = card.font_memory();
  const uint32_t base = VideoCard::FontBlockOffset(block);
  // Stops after character 255: first 250 with count 10 loads six glyphs.
  for (uint32_t index = 0; index < count && first + index < 256; ++index) {
    const size_t source = size_t{index} * bytes_per_glyph;
    // A glyph cut short by the end of the source data is not loaded.
    if (source + bytes_per_glyph > glyphs.size()) break;
    uint8_t* glyph = fonts.data() + base + (first + index) * 32;
    // The rows below a short glyph may still hold part of a taller font.
    std::memset(glyph, 0, 32);
    std::memcpy(glyph, glyphs.data() + source, bytes_per_glyph);
  }
}

// Graphics modes get a palette that maps each of the 16 entries to itself; text modes get the EGA
// colour table.
void ResetAttributeController(VideoCard& card, bool graphics) {
  std::array<uint8_t, 21>& attribute = card.attribute();
  for (int index = 0; index < 16; ++index) {
    attribute[index] = graphics ? static_cast<uint8_t>(index) : kDefaultAttributePalette[index];
  }
  attribute[0x10] = graphics ? 0x41 : kAttributeLineGraphics | kAttributeBlink;
  attribute[0x11] = 0;
  attribute[0x12] = 0x0F;
  // With 9-dot characters a pan value of 8 means no shift; elsewhere that value is 0.
  attribute[0x13] = graphics ? 0 : 8;
  attribute[0x14] = 0;
}

// Returns to page 0 and homes the cursors of all eight pages, 16 bytes in total. Rows, character
// height and page size depend on the mode and are left to the caller.
void SetCommonBda(Machine& machine, uint8_t mode, uint16_t columns) {
  Bda8(machine, kBdaMode) = mode;
  SetBda16(machine, kBdaColumns, columns);
  SetBda16(machine, kBdaPageStart, 0);
  std::memset(machine.memory() + kBdaCursorPositions, 0, 16);
  Bda8(machine, kBdaActivePage) = 0;
  SetBda16(machine, kBdaCrtcPort, 0x3D4);
  Bda8(machine, kBdaCgaPalette) = 0x30;
  Bda8(machine, kBdaEgaMisc) = 0x60;
  Bda8(machine, kBdaEgaSwitches) = 0x09;
  Bda8(machine, kBdaDisplayCombination) = 0x0B;
}

void LoadDefaultPalette(Machine& machine, VideoCard& card, bool text) {
  // While this flag is set, a mode set leaves the DAC colours as they are.
  if (Bda8(machine, kBdaVgaFlags) & kVgaFlagNoDefaultPalette) return;
  if (text) {
    LoadDefaultTextPalette(card.dac());
  } else {
    LoadDefault256Palette(card.dac());
  }
}

}  // namespace

void VideoBiosPowerOn(Machine& machine, VideoCard& card) {
  WriteVideoRom(machine);
  // The flags must be in place before the mode set, because LoadDefaultPalette reads them. With
  // the no-default-palette bit clear, the DAC gets its first colours.
  Bda8(machine, kBdaVgaFlags) = kVgaFlagVgaActive | kVgaFlag400Lines;
  BiosSetVgaMode(machine, card, 0x03, true);
}

bool BiosSetVgaMode(Machine& machine, VideoCard& card, uint8_t mode, bool clear) {
  const bool text = mode <= 0x03;
  // An unsupported mode is turned down before the card or the BIOS data area is touched.
  if (!text && mode != 0x13) return false;
  card.set_vesa_mode(0);
  ResetAttributeController(card, !text);
  LoadDefaultPalette(machine, card, text);
  // A VESA program may have left another bank in the window.
  card.MapBank(0);
  if (text) {
    const uint16_t columns = mode <= 0x01 ? 40 : 80;
    // SetTextGeometry takes the width from this layout, so it must be set first; the 25 rows are
    // then worked out again from the character height.
    card.set_layout({DisplayFormat::kText, columns, 25, static_cast<uint16_t>(columns * 2)});
    card.sequencer() = {0x03, 0x00, 0x03, 0x00, 0x02};  // 9-dot cells, character map 0
    // All font blocks are emptied before the ROM font goes into block 0, so fonts loaded by a
    // program do not survive a text mode set, even when clear is false.
    std::memset(card.font_memory().data(), 0, kFontMemoryBytes);
    LoadGlyphs(card, RomFont8x16(), 16, 0, 256, 0);
    card.crtc().fill(0);
    // SetTextGeometry keeps the upper bits of this register, so with 16-line characters it ends up
    // as 4Fh.
    card.crtc()[0x09] = 0x40;
    if (clear) {
      for (uint32_t offset = 0; offset < kTextBufferBytes; offset += 2) {
        machine.memory()[kTextBufferAddress + offset] = ' ';
        machine.memory()[kTextBufferAddress + offset + 1] = 0x07;
      }
    }
    // Must come before ProgramCursorLocation, which reads the columns, page start and cursor
    // position stored here.
    SetCommonBda(machine, mode, columns);
    // Both values contain 20h, the blink bit, to agree with the blink setting just put in the
    // attribute controller.
    Bda8(machine, kBdaModeControl) = columns == 80 ? 0x29 : 0x28;
    SetTextGeometry(machine, card, 16);
    ProgramCursorLocation(machine, card);
  } else {
    card.set_layout({DisplayFormat::kIndexed8, 320, 200, 320});
    card.sequencer() = {0x03, 0x01, 0x0F, 0x00, 0x0E};
    // Clears the whole video memory, not just the 64 KiB in the window.
    if (clear) std::fill(card.video_memory().begin(), card.video_memory().end(), 0);
    // 320x200 holds 40 columns and 25 rows of 8x8 characters. The page size FA00h is 320 * 200 =
    // 64000 bytes.
    SetCommonBda(machine, mode, 40);
    Bda8(machine, kBdaModeControl) = 0x09;
    Bda8(machine, kBdaRowsMinusOne) = 24;
    SetBda16(machine, kBdaCharHeight, 8);
    SetBda16(machine, kBdaPageSize, 0xFA00);
  }
  return true;
}

void BiosSetVesaMode(Machine& machine, VideoCard& card, const VesaMode& mode, bool clear) {
  // Rounds up to whole bytes: 15 bits take (15 + 7) / 8 = 2 bytes, so a row of 640 pixels is 1280
  // bytes long.
  const uint16_t bytes_per_pixel = static_cast<uint16_t>((mode.bits_per_pixel + 7) / 8);
  card.set_layout(
      {mode.format, mode.width, mode.height, static_cast<uint16_t>(mode.width * bytes_per_pixel)});
  card.set_vesa_mode(mode.number);
  ResetAttributeController(card, true);
  LoadDefaultPalette(machine, card, false);
  card.sequencer() = {0x03, 0x01, 0x0F, 0x00, 0x0E};
  if (clear) std::fill(card.video_memory().begin(), card.video_memory().end(), 0);
  card.MapBank(0);
  // The text geometry is counted in 8x16 characters: 640x480 gives 80 columns and 30 rows, stored
  // as 29.
  SetCommonBda(machine, kBiosModeVesa, static_cast<uint16_t>(mode.width / 8));
  Bda8(machine, kBdaRowsMinusOne) = static_cast<uint8_t>(mode.height / 16 - 1);
  SetBda16(machine, kBdaCharHeight, 16);
  SetBda16(machine, kBdaPageSize, 0);
}

}  // namespace pc

using pc::Machine;
using pc::VideoCard;

void VideoSetMode(uint8_t mode) {
  YieldPoint();
  // Mode 83h sets mode 3 and keeps the memory. The result is dropped, so an unsupported number
  // simply has no effect.
  pc::BiosSetVgaMode(Machine::Current(), pc::CurrentVideoCard(), mode & 0x7F, (mode & 0x80) == 0);
}

uint8_t VideoGetMode() {
  YieldPoint();
  return pc::Bda8(Machine::Current(), pc::kBdaMode);
}

void VideoSetCursorShape(uint8_t start_line, uint8_t end_line) {
  YieldPoint();
  Machine& machine = Machine::Current();
  // Stored as given, before any stretching, so VideoGetCursor returns the program's own numbers,
  // hide bit included.
  pc::SetBda16(machine, pc::kBdaCursorShape, static_cast<uint16_t>((start_line << 8) | end_line));
  pc::ProgramCursorShape(machine, pc::CurrentVideoCard());
}

void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  YieldPoint();
  Machine& machine = Machine::Current();
  // Page numbers wrap at eight, so page 9 is page 1 and the write stays within the 16 bytes of
  // cursor positions.
  page &= 7;
  pc::Bda8(machine, pc::kBdaCursorPositions + page * 2) = column;
  pc::Bda8(machine, pc::kBdaCursorPositions + page * 2 + 1) = row;
  if (page == pc::Bda8(machine, pc::kBdaActivePage))
    pc::ProgramCursorLocation(machine, pc::CurrentVideoCard());
}

VideoCursor VideoGetCursor(uint8_t page) {
  YieldPoint();
  Machine& machine = Machine::Current();
  page &= 7;
  const uint16_t shape = pc::Bda16(machine, pc::kBdaCursorShape);
  return VideoCursor{pc::Bda8(machine, pc::kBdaCursorPositions + page * 2 + 1),
                     pc::Bda8(machine, pc::kBdaCursorPositions + page * 2),
                     static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape)};
}

void VideoSetBlink(bool enabled) {
  YieldPoint();
  Machine& machine = Machine::Current();
  // The attribute controller and the BIOS data area both record the blink setting, so they are
  // changed together.
  uint8_t& mode_control = pc::CurrentVideoCard().attribute()[0x10];
  uint8_t& bda_mode_control = pc::Bda8(machine, pc::kBdaModeControl);
  if (enabled) {
    mode_control |= pc::kAttributeBlink;
    bda_mode_control |= pc::kModeControlBlink;
  } else {
    mode_control &= static_cast<uint8_t>(~pc::kAttributeBlink);
    bda_mode_control &= static_cast<uint8_t>(~pc::kModeControlBlink);
  }
}

void VideoSetPaletteRegister(uint8_t index, uint8_t value) {
  YieldPoint();
  // Entries from 16 up hold mode control and other registers, so they cannot be reached as palette
  // colours.
  if (index < 16) pc::CurrentVideoCard().attribute()[index] = value & 0x3F;
}

uint8_t VideoGetPaletteRegister(uint8_t index) {
  YieldPoint();
  return index < 16 ? pc::CurrentVideoCard().attribute()[index] : 0;
}

void VideoSetDacRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  YieldPoint();
  std::array<uint8_t, 768>& dac = pc::CurrentVideoCard().dac();
  // The product is an int and does not wrap at 256: index 255 reaches bytes 765 to 767, the last
  // of the array.
  dac[index * 3] = red & 0x3F;
  dac[index * 3 + 1] = green & 0x3F;
  dac[index * 3 + 2] = blue & 0x3F;
}

void VideoGetDacRegister(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  YieldPoint();
  const std::array<uint8_t, 768>& dac = pc::CurrentVideoCard().dac();
  red = dac[index * 3];
  green = dac[index * 3 + 1];
  blue = dac[index * 3 + 2];
}

// Only records the choice in the BIOS data area. 350 lines is coded as neither bit set, so both
// are cleared first: from 11h, 200 gives 81h and 350 gives 01h. A refused count still changes the
// flags, back to 400 lines.
bool VideoSelectScanLines(uint16_t scan_lines) {
  YieldPoint();
  uint8_t& flags = pc::Bda8(Machine::Current(), pc::kBdaVgaFlags);
  flags &= static_cast<uint8_t>(~(pc::kVgaFlag400Lines | pc::kVgaFlag200Lines));
  switch (scan_lines) {
    case 200: flags |= pc::kVgaFlag200Lines; return true;
    case 350: return true;
    case 400: flags |= pc::kVgaFlag400Lines; return true;
    default: flags |= pc::kVgaFlag400Lines; return false;
  }
}

void VideoLoadCharacterSet(std::span<const uint8_t> glyphs, uint8_t bytes_per_glyph, uint16_t first,
                           uint16_t count, uint8_t block) {
  YieldPoint();
  // A height of 0 would divide by zero in SetTextGeometry, and one above 32 would overrun the
  // glyph slot.
  if (bytes_per_glyph == 0 || bytes_per_glyph > 32) return;
  Machine& machine = Machine::Current();
  VideoCard& card = pc::CurrentVideoCard();
  pc::LoadGlyphs(card, glyphs, bytes_per_glyph, first, count, block & 7);
  // In a graphics mode only font memory changes, and the next text mode set clears that again.
  if (pc::InTextMode(card)) {
    pc::SetTextGeometry(machine, card, bytes_per_glyph);
    pc::ProgramCursorLocation(machine, card);
  }
}

void VideoLoadRomFont8x8(uint8_t block) {
  VideoLoadCharacterSet(pc::RomFont8x8(), 8, 0, 256, block);
}

void VideoLoadRomFont8x16(uint8_t block) {
  VideoLoadCharacterSet(pc::RomFont8x16(), 16, 0, 256, block);
}

VideoFarPointer VideoRomFont(uint8_t bytes_per_glyph) {
  switch (bytes_per_glyph) {
    case 8: return {pc::kVideoRomSegment, pc::kRomFont8x8Offset};
    case 16: return {pc::kVideoRomSegment, pc::kRomFont8x16Offset};
    // Other heights have no ROM set and give the pointer 0000:0000.
    default: return {};
  }
}
