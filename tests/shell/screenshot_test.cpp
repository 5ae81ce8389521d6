// Ctrl+F1: names, the text screen file and the bitmaps read through the bank window.
#include "shell/screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packs/pack.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "support/format.h"
#include "tests/shell/shell_fixture.h"
#include "tools/packbuilder/packbuilder.h"

namespace {

using shell_test::Bytes;
using shell_test::ShellTest;

// Appends the lowest byte first: 1078 with a width of 4 becomes 36 04 00 00 in hexadecimal.
void PutLe(Bytes& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The two headers of an uncompressed 8-bit bitmap with 256 colours.
Bytes BitmapHeaders(uint32_t width, uint32_t height) {
  Bytes bytes = {'B', 'M'};
  // 1078 is where the pixels begin: 14 bytes of file header, 40 of info header and 256 palette
  // entries of 4 bytes. A 320x200 picture therefore makes a file of 65078 bytes.
  PutLe(bytes, 1078 + width * height, 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, 1078, 4);
  for (const uint32_t value : {40u, width, height}) PutLe(bytes, value, 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, 8, 2);
  for (const uint32_t value : {0u, width * height, 2835u, 2835u, 256u, 0u}) PutLe(bytes, value, 4);
  return bytes;
}

// A picture where every pixel differs from its neighbours and from the
// pixels one bank away.
uint8_t Pixel(uint32_t x, uint32_t y) {
  // The last term is needed because x * 3 repeats after 256 pixels: x = 0 and x = 256 would both
  // give 0, but now give 0 and 11. At a width of 1024 one bank is 64 rows, which shifts the value
  // by 448, or 192 modulo 256, so a wrongly mapped bank shows up.
  return static_cast<uint8_t>(x * 3 + y * 7 + (x >> 8) * 11);
}

class Screenshot : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Items 0 to 9 stay empty; 10 to 13 hold the bitmap headers for the four screen sizes, in
    // rising order.
    std::vector<PackItemBytes> items(14);
    items[10] = BitmapHeaders(320, 200);
    items[11] = BitmapHeaders(640, 480);
    items[12] = BitmapHeaders(800, 600);
    items[13] = BitmapHeaders(1024, 768);
    WriteHostFile("ORBANDEL.PAK", BuildPack(items).bytes);
    pack_.Init("C:\\ORBANDEL.PAK");
    // The link points at a member of the fixture, so the pack stays open for the whole test and is
    // closed before the base class tears down the machine.
    shell_links.program_pack = &pack_;
  }
  void TearDown() override {
    pack_.Done();
    ShellTest::TearDown();
  }

  // A VESA screen filled with the test picture through the bank window and a
  // palette of known entries; bank `left_mapped` stays mapped.
  void PaintVesaScreen(uint16_t mode, uint32_t width, uint32_t height, uint16_t left_mapped) {
    ASSERT_EQ(VbeSetMode(mode), kVbeSuccess);
    for (uint32_t address = 0; address < width * height; ++address) {
      // The window moves on at every 64 KB, and the cast below keeps the offset within it. On an
      // 800-pixel screen, address 70000 is row 87, x 400, and lands in bank 1 at offset 4464.
      if (address % 0x10000 == 0) VbeSetWindow(0, static_cast<uint16_t>(address / 0x10000));
      *FarPtr(0xA000, static_cast<uint16_t>(address)) = Pixel(address % width, address / width);
    }
    VbeSetWindow(0, left_mapped);
    PaintPalette();
  }
  static void PaintPalette() {
    for (int i = 0; i < 256; ++i) {
      // DAC components have 6 bits, hence the mask with 63. The three follow different formulas,
      // so swapped colours would be noticed.
      VideoSetDacRegister(static_cast<uint8_t>(i), i & 63, (i / 2) & 63, (255 - i) & 63);
    }
  }
  static Bytes ExpectedBitmap(uint32_t width, uint32_t height) {
    Bytes bytes = BitmapHeaders(width, height);
    for (int i = 0; i < 256; ++i) {
      // Bitmap palettes store blue, green, red and a zero, with the 6-bit values scaled by 4.
      // Entry 10 has red 10, green 5 and blue 53, and becomes 212, 20, 40, 0.
      bytes.insert(bytes.end(), {static_cast<uint8_t>(((255 - i) & 63) * 4),
                                 static_cast<uint8_t>(((i / 2) & 63) * 4),
                                 static_cast<uint8_t>((i & 63) * 4), 0});
    }
    // Bitmap rows run from the bottom up. The test and decrement in one step let the unsigned
    // counter reach row 0 without wrapping. The widths used are multiples of 4, so no row needs
    // padding.
    for (uint32_t row = height; row-- > 0;) {
      for (uint32_t x = 0; x < width; ++x) bytes.push_back(Pixel(x, row));
    }
    return bytes;
  }

  TPack pack_;
};

TEST_F(Screenshot, NamesCountUpFromTheFirstFreeNumber) {
  WriteHostFile("NORM000.RIP", {});
  WriteHostFile("NORM001.RIP", {});
  EXPECT_EQ(ScreenshotName("NORM", "RIP"), "NORM002.RIP");
  EXPECT_EQ(ScreenshotName("BARS", "bmp"), "BARS000.bmp");
  const struct {
    uint8_t mode;
    const char* prefix;
    const char* extension;
  } kinds[] = {{NORM, "NORM", "RIP"},   {SCORE, "SCORE", "bmp"}, {BARS, "BARS", "bmp"},
               {LINES, "LINES", "bmp"}, {GBARS, "GBARS", "bmp"}, {FREQC, "FREQC", "bmp"},
               {VOLC, "VOLC", "bmp"},   {HLINE, "HLINE", "bmp"}, {PIANO, "PIANO", "bmp"},
               {SCOPE, "SCOPE", "bmp"}, {DECK, "DECK", "bmp"},   {0, "ORBAN", "bmp"},
               {12, "ORBAN", "bmp"}};
  for (const auto& kind : kinds) {
    EXPECT_EQ(ScreenshotKindOf(kind.mode).prefix, kind.prefix) << int(kind.mode);
    EXPECT_EQ(ScreenshotKindOf(kind.mode).extension, kind.extension) << int(kind.mode);
  }
}

TEST_F(Screenshot, NumbersStopWhereNamesNoLongerFitDos) {
  // SCORE and three digits fill the eight characters of a DOS name, so once 000 to 999 are taken
  // there is no name left and the result is empty.
  for (int number = 0; number < 1000; ++number) {
    WriteHostFile("SCORE" + ZeroPad(number, 3) + ".BMP", {});
  }
  EXPECT_EQ(ScreenshotName("SCORE", "bmp"), "");
  WriteHostFile("NORM9999.RIP", {});
  // The higher number has no influence, because the search starts from 000 and takes the first
  // gap.
  EXPECT_EQ(ScreenshotName("NORM", "RIP"), "NORM000.RIP");
  shell.DisplayMode = SCORE;
  EXPECT_EQ(TakeScreenshot(), "");
  EXPECT_EQ(harness().ConsoleOutput(), "\a");
}

TEST_F(Screenshot, TextScreenIsItsEightThousandBytes) {
  // offset * 13 alone repeats every 256 bytes; adding the row number, at 160 bytes a row, breaks
  // that repetition, so misplaced data is caught.
  for (uint16_t offset = 0; offset < 8000; ++offset) {
    *FarPtr(0xB800, offset) = static_cast<uint8_t>(offset * 13 + offset / 160);
  }
  WriteHostFile("NORM000.RIP", {});
  shell.DisplayMode = NORM;
  EXPECT_EQ(TakeScreenshot(), "NORM001.RIP");
  const Bytes file = ReadHostFile("NORM001.RIP");
  ASSERT_EQ(file.size(), 8000u);
  for (uint16_t offset = 0; offset < 8000; ++offset) {
    ASSERT_EQ(file[offset], static_cast<uint8_t>(offset * 13 + offset / 160)) << offset;
  }
}

TEST_F(Screenshot, BitmapsOfEveryScreenSizeRowForRow) {
  const struct {
    uint8_t display_mode;
    uint16_t vesa_mode;  // 0: mode 13h
    uint32_t width, height;
    const char* name;
  } screens[] = {
      {BARS, 0x103, 800, 600, "BARS000.bmp"},
      {PIANO, 0x101, 640, 480, "PIANO000.bmp"},
      {DECK, 0x105, 1024, 768, "DECK000.bmp"},
      {GBARS, 0, 320, 200, "GBARS000.bmp"},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    if (screen.vesa_mode != 0) {
      // Bank 3 is left mapped so that the check below can tell whether the screenshot, which has
      // to move the window to read the picture, puts it back.
      PaintVesaScreen(screen.vesa_mode, screen.width, screen.height, 3);
    } else {
      VideoSetMode(0x13);
      // Mode 13h needs 64000 bytes, which fit into one window, so no bank is switched.
      for (uint32_t address = 0; address < 64000; ++address) {
        *FarPtr(0xA000, static_cast<uint16_t>(address)) = Pixel(address % 320, address / 320);
      }
      PaintPalette();
    }
    shell.DisplayMode = screen.display_mode;
    ASSERT_EQ(TakeScreenshot(), screen.name);
    const Bytes file = ReadHostFile(screen.name);
    ASSERT_EQ(file.size(), 54 + 1024 + screen.width * screen.height);
    // Compared as a plain condition, so a mismatch does not print both files of up to 787510
    // bytes.
    EXPECT_TRUE(file == ExpectedBitmap(screen.width, screen.height));
    if (screen.vesa_mode != 0) {
      uint16_t position = 0;
      VbeGetWindow(0, position);
      EXPECT_EQ(position, 3);  // the bank the screen had mapped
    }
  }
}

TEST_F(Screenshot, WithoutATemplateNothingIsWritten) {
  PaintVesaScreen(0x103, 800, 600, 0);
  shell_links.program_pack = nullptr;
  shell.DisplayMode = BARS;
  EXPECT_EQ(TakeScreenshot(), "");
  EXPECT_FALSE(HostFileExists("BARS000.bmp"));
  EXPECT_EQ(harness().ConsoleOutput(), "\a");
}

TEST_F(Screenshot, AFullDiskLeavesNoFileAndSaysSo) {
  shell.DisplayMode = NORM;
  // Starts with a text that is not empty, so the empty name below must have come from
  // TakeScreenshot.
  std::string name = "unset";
  // 5000 is less than the 8000 bytes of the text screen, so the disk fills up partway through and
  // the file already begun has to be removed.
  ASSERT_TRUE(shell_test::WithFullDiskAt(5000, [&] { name = TakeScreenshot(); }));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(HostFileExists("NORM000.RIP"));
  EXPECT_EQ(harness().ConsoleOutput(), "\a");
  EXPECT_EQ(harness().TextRow(49).substr(0, 22), "Screenshot not saved: ");
  EXPECT_EQ(harness().TextAttribute(49, 0), 0x78);

  PaintVesaScreen(0x103, 800, 600, 0);
  shell.DisplayMode = BARS;
  // 100000 bytes go beyond the headers and the first 64 KB of pixels, so this write fails after
  // the reading has moved on to another bank.
  ASSERT_TRUE(shell_test::WithFullDiskAt(100000, [&] { name = TakeScreenshot(); }));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(HostFileExists("BARS000.bmp"));
}

}  // namespace
