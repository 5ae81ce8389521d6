// Mode sets, the BIOS data area, VESA information blocks and the bank window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video/video.h"
#include "platform/video/video_card.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::Bda16;
using machine_test::Bda8;

// Each case pairs a setup function with the BIOS data area values it must leave behind. The
// lambdas capture nothing, so they convert to the plain function pointer.
struct TextGeometryCase {
  const char* name;
  void (*set_up)();
  uint8_t mode;
  uint16_t columns;
  // Index of the last row, as the byte at 0x84 holds it: 24 for 25 rows, 49 for 50.
  uint8_t rows_minus_one;
  uint16_t char_height;
  // In the text cases this is more than the cells need: 80 x 25 x 2 is 4000 bytes but the page
  // takes 4096, and 80 x 50 x 2 is 8000 in 8192. Mode 13h has exactly 320 x 200 = 64000 (0xFA00).
  uint16_t page_size;
};

TEST(VideoModes, SetModeFillsTheBiosDataArea) {
  const TextGeometryCase cases[] = {
      {"mode 3", [] { VideoSetMode(0x03); }, 0x03, 80, 24, 16, 4096},
      {"mode 3, 8x8 font",
       [] {
         VideoSetMode(0x03);
         // The font decides the row count: 400 scan lines hold 50 rows of 8 lines, or 25 of 16.
         VideoLoadRomFont8x8(0);
       },
       0x03, 80, 49, 8, 8192},
      {"8x8 then 8x16",
       [] {
         VideoSetMode(0x03);
         VideoLoadRomFont8x8(0);
         // Loading the taller font must undo the 50-row geometry without another mode set.
         VideoLoadRomFont8x16(0);
       },
       0x03, 80, 24, 16, 4096},
      {"mode 1", [] { VideoSetMode(0x01); }, 0x01, 40, 24, 16, 2048},
      {"mode 13h", [] { VideoSetMode(0x13); }, 0x13, 40, 24, 8, 0xFA00},
  };
  // One machine serves all cases in order, so each setup also has to replace the values left by
  // the case before it.
  pc::Machine machine(machine_test::SteppedHeadless());
  for (const TextGeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    EXPECT_EQ(VideoGetMode(), c.mode);
    EXPECT_EQ(Bda8(0x49), c.mode);
    EXPECT_EQ(Bda16(0x4A), c.columns);
    EXPECT_EQ(Bda8(0x84), c.rows_minus_one);
    EXPECT_EQ(Bda16(0x85), c.char_height);
    EXPECT_EQ(Bda16(0x4C), c.page_size);
  }
}

TEST(VideoModes, TextModeSetClearsUnlessBit7AndResetsTheCursor) {
  pc::Machine machine(machine_test::SteppedHeadless());
  *FarPtr(0xB800, 0) = 'X';
  *FarPtr(0xB800, 1) = 0x4E;
  VideoSetCursorPosition(0, 10, 20);
  // 0x83 is mode 3 with bit 7 set: the cell written above survives, yet the cursor still goes home
  // from row 10.
  VideoSetMode(0x83);
  EXPECT_EQ(*FarPtr(0xB800, 0), 'X');
  EXPECT_EQ(VideoGetCursor(0).row, 0);
  VideoSetMode(0x03);
  EXPECT_EQ(*FarPtr(0xB800, 0), ' ');
  EXPECT_EQ(*FarPtr(0xB800, 1), 0x07);
  // Character byte of the last cell in the 32 KiB window at B800, so the clear must reach far
  // beyond the 4096-byte first page.
  EXPECT_EQ(*FarPtr(0xB800, 0x7FFE), ' ');
}

TEST(VideoModes, CursorPositionAndShapeReachTheBiosDataAreaAndCrtc) {
  pc::Machine machine(machine_test::SteppedHeadless());
  pc::VideoCard& card = pc::CurrentVideoCard();
  VideoSetCursorPosition(0, 3, 7);
  EXPECT_EQ(Bda8(0x50), 7);
  EXPECT_EQ(Bda8(0x51), 3);
  // The CRTC takes the cursor as a cell count split over two registers, high byte first: 3 * 80 +
  // 7 = 247, so 0x0E holds 0 and 0x0F holds 0xF7.
  EXPECT_EQ((card.crtc()[0x0E] << 8) | card.crtc()[0x0F], 3 * 80 + 7);
  // CGA lines 6-7 stretch to lines 13-14 of a 16-line cell; bit 5 hides it.
  VideoSetCursorShape(0x06, 0x07);
  // The data area keeps the shape as the caller gave it, start line in the high byte; only the
  // CRTC registers get the stretched lines.
  EXPECT_EQ(Bda16(0x60), 0x0607);
  EXPECT_EQ(card.crtc()[0x0A], 13);
  EXPECT_EQ(card.crtc()[0x0B], 14);
  VideoSetCursorShape(0x26, 0x07);
  EXPECT_EQ(card.crtc()[0x0A] & 0x20, 0x20);
  const VideoCursor cursor = VideoGetCursor(0);
  // Reading back gives the requested 0x26, hide bit included, not the CRTC's value.
  EXPECT_EQ(cursor.start_line, 0x26);
  EXPECT_EQ(cursor.end_line, 0x07);
  EXPECT_EQ(cursor.column, 7);
}

TEST(VideoModes, BlinkControlSwitchesTheAttributeModeBit) {
  pc::Machine machine(machine_test::SteppedHeadless());
  pc::VideoCard& card = pc::CurrentVideoCard();
  EXPECT_NE(card.attribute()[0x10] & pc::kAttributeBlink, 0);
  VideoSetBlink(false);
  EXPECT_EQ(card.attribute()[0x10] & pc::kAttributeBlink, 0);
  // Bit 5 of the byte at 0x65 mirrors the blink setting and must change together with the
  // attribute register.
  EXPECT_EQ(Bda8(0x65) & 0x20, 0);
  VideoSetBlink(true);
  EXPECT_NE(card.attribute()[0x10] & pc::kAttributeBlink, 0);
}

TEST(VideoModes, UserCharacterSetLandsInItsBlock) {
  pc::Machine machine(machine_test::SteppedHeadless());
  std::vector<uint8_t> glyphs(4096);
  for (size_t index = 0; index < glyphs.size(); ++index)
    glyphs[index] = static_cast<uint8_t>(index);
  VideoLoadCharacterSet(glyphs, 16, 0, 256, 1);
  const uint8_t* block =
      pc::CurrentVideoCard().font_memory().data() + pc::VideoCard::FontBlockOffset(1);
  EXPECT_EQ(block['A' * 32 + 3], glyphs['A' * 16 + 3]);
  EXPECT_EQ(block['A' * 32 + 16], 0);  // rows past the glyph height are cleared
  // A short buffer loads only the glyphs it holds.
  VideoLoadCharacterSet(std::span<const uint8_t>(glyphs.data(), 20), 16, 0, 256, 2);
  const uint8_t* block2 =
      pc::CurrentVideoCard().font_memory().data() + pc::VideoCard::FontBlockOffset(2);
  EXPECT_EQ(block2[5], glyphs[5]);
  EXPECT_EQ(block2[32 + 5], 0);
}

TEST(Vesa, ControllerInfoNamesTheCardAndListsItsModes) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VbeControllerInfo info;
  ASSERT_EQ(VbeGetControllerInfo(info), kVbeSuccess);
  EXPECT_EQ(std::string(info.signature, 4), "VESA");
  EXPECT_EQ(info.version, 0x0102);
  EXPECT_GE(info.total_memory_64k, 32);
  // VESA far pointers carry the segment in the high word and the offset in the low word.
  const char* oem =
      reinterpret_cast<const char*>(FarPtr(info.oem_string >> 16, info.oem_string & 0xFFFF));
  EXPECT_GT(std::strlen(oem), 0u);
  std::vector<uint16_t> modes;
  const uint8_t* list = FarPtr(info.video_modes >> 16, info.video_modes & 0xFFFF);
  // The list ends at 0xFFFF; the limit of 64 stops the walk if that terminator is absent.
  for (int index = 0; index < 64; ++index) {
    const uint16_t mode = static_cast<uint16_t>(list[index * 2] | (list[index * 2 + 1] << 8));
    if (mode == 0xFFFF) break;
    modes.push_back(mode);
  }
  for (uint16_t wanted : {0x100, 0x101, 0x103, 0x105, 0x107, 0x111}) {
    EXPECT_NE(std::find(modes.begin(), modes.end(), wanted), modes.end()) << std::hex << wanted;
  }
  for (uint16_t mode : modes) {
    VbeModeInfo mode_info;
    EXPECT_EQ(VbeGetModeInfo(mode, mode_info), kVbeSuccess) << std::hex << mode;
    // One full screen must fit in the reported memory: mode 0x105 needs 1024 * 768 = 786432 bytes,
    // and 32 units of 64 KiB give 2097152.
    const uint32_t bytes = uint32_t{mode_info.bytes_per_scan_line} * mode_info.y_resolution;
    EXPECT_LE(bytes, uint32_t{info.total_memory_64k} * 0x10000) << std::hex << mode;
  }
}

TEST(Vesa, ModeInfoOfTheModesThePlayerUses) {
  struct ModeCase {
    uint16_t mode;
    uint16_t width, height, bytes_per_line;
    uint8_t bits_per_pixel;
  };
  const ModeCase cases[] = {
      {0x101, 640, 480, 640, 8},   {0x103, 800, 600, 800, 8},   {0x105, 1024, 768, 1024, 8},
      {0x111, 640, 480, 1280, 16}, {0x112, 640, 480, 1920, 24},
  };
  pc::Machine machine(machine_test::SteppedHeadless());
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    VbeModeInfo info;
    ASSERT_EQ(VbeGetModeInfo(c.mode, info), kVbeSuccess);
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    // Joins two bytes, low one first, so the check depends on the structure's byte layout and not
    // on its field names.
    auto word = [raw](int offset) { return raw[offset] | (raw[offset + 1] << 8); };
    // Read at the published offsets, as the program's 256-byte buffer is.
    EXPECT_EQ(word(4), 64);      // granularity in KiB
    EXPECT_EQ(word(8), 0xA000);  // window A segment
    EXPECT_EQ(word(16), c.bytes_per_line);
    EXPECT_EQ(word(18), c.width);
    EXPECT_EQ(word(20), c.height);
    EXPECT_EQ(raw[25], c.bits_per_pixel);
    EXPECT_EQ(raw[2] & 0x07, 0x07);  // window A exists, readable, writable
  }
}

TEST(Vesa, UnknownModesFailAndLeaveTheBufferAlone) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VbeModeInfo info;
  // Fills the buffer from a mode that works, so the width of 640 checked after the loop shows that
  // the failed queries wrote nothing there.
  ASSERT_EQ(VbeGetModeInfo(0x101, info), kVbeSuccess);
  for (uint16_t mode : {0x102, 0x104, 0x120, 0x1FF}) {
    EXPECT_EQ(VbeGetModeInfo(mode, info), kVbeFailed) << std::hex << mode;
    EXPECT_EQ(VbeSetMode(mode), kVbeFailed) << std::hex << mode;
  }
  EXPECT_EQ(info.x_resolution, 640);
  // Mode 0x101 itself is supported; bit 14 (0x4000) is what makes this request fail.
  EXPECT_EQ(VbeSetMode(0x4101), kVbeFailed);  // no linear frame buffer
}

TEST(Vesa, SetModeReportsItAndVgaModesStillWork) {
  pc::Machine machine(machine_test::SteppedHeadless());
  uint16_t mode = 0;
  ASSERT_EQ(VbeSetMode(0x105), kVbeSuccess);
  ASSERT_EQ(VbeGetMode(mode), kVbeSuccess);
  EXPECT_EQ(mode, 0x105);
  EXPECT_NE(VideoGetMode(), 0x03);
  EXPECT_EQ(pc::CurrentVideoCard().layout().width, 1024);
  // Numbers of plain VGA modes are accepted here too, and both queries must then agree on the
  // mode.
  ASSERT_EQ(VbeSetMode(0x03), kVbeSuccess);
  ASSERT_EQ(VbeGetMode(mode), kVbeSuccess);
  EXPECT_EQ(mode, 0x03);
  EXPECT_EQ(VideoGetMode(), 0x03);
}

TEST(Vesa, BankWindowMapsVideoMemoryAndAPixelOnABankBoundary) {
  pc::Machine machine(machine_test::SteppedHeadless());
  ASSERT_EQ(VbeSetMode(0x103), kVbeSuccess);
  // Row 81 of 800x600 starts at 64800: pixel 735 is the last byte of bank 0,
  // pixel 736 the first of bank 1.
  *FarPtr(0xA000, 0xFFFF) = 0x11;
  // Positions count in the 64 KiB granularity, so 1 puts byte 65536 of video memory at A000:0000.
  ASSERT_EQ(VbeSetWindow(0, 1), kVbeSuccess);
  *FarPtr(0xA000, 0x0000) = 0x22;
  uint16_t position = 0;
  ASSERT_EQ(VbeGetWindow(0, position), kVbeSuccess);
  EXPECT_EQ(position, 1);
  // This pointer is used across the later mode sets, so the card must keep its memory at one
  // address.
  const uint8_t* memory = pc::CurrentVideoCard().video_memory().data();
  EXPECT_EQ(memory[81 * 800 + 735], 0x11);
  EXPECT_EQ(memory[81 * 800 + 736], 0x22);
  ASSERT_EQ(VbeSetWindow(0, 0), kVbeSuccess);
  EXPECT_EQ(*FarPtr(0xA000, 0xFFFF), 0x11);
  // The last bank maps, the one past the end does not, and window B is absent.
  EXPECT_EQ(VbeSetWindow(0, 31), kVbeSuccess);
  // Banks 0 to 31 cover 2 MiB. The refused call must leave bank 31 selected, as the next query
  // checks.
  EXPECT_EQ(VbeSetWindow(0, 32), kVbeFailed);
  EXPECT_EQ(VbeGetWindow(0, position), kVbeSuccess);
  EXPECT_EQ(position, 31);
  EXPECT_EQ(VbeSetWindow(1, 0), kVbeFailed);
  // A mode set clears video memory and maps bank 0 again; bit 15 keeps it.
  ASSERT_EQ(VbeSetMode(0x8103), kVbeSuccess);
  EXPECT_EQ(memory[81 * 800 + 736], 0x22);
  ASSERT_EQ(VbeSetMode(0x103), kVbeSuccess);
  EXPECT_EQ(memory[81 * 800 + 736], 0);
  // Equal host addresses show that the window is video memory itself and not a copy, and that it
  // is back at bank 0 after bank 31 was chosen above.
  EXPECT_EQ(FarPtr(0xA000, 0), memory);
}

}  // namespace
