// .RIP screenshots to text and pictures, and the converter program itself.
#include "tools/ripconvert/ripconvert.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/module_writer.h"

namespace {

// A screen of blanks in light grey with a few cells set.
std::vector<uint8_t> Screen() {
  std::vector<uint8_t> cells(kRipBytes);
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  auto put = [&](int row, int column, uint8_t character, uint8_t attribute) {
    cells[(row * 80 + column) * 2] = character;
    cells[(row * 80 + column) * 2 + 1] = attribute;
  };
  put(0, 0, 'A', 0x1F);
  put(0, 1, 0x01, 0x07);  // a smiling face
  put(0, 2, 0xC4, 0x08);  // a horizontal line
  put(0, 3, 0xFA, 0x08);  // the small dot of an empty grid cell
  put(1, 0, ' ', 0xC0);   // bright red background: blinking is off
  put(2, 5, 0, 0x07);     // a NUL shows as a blank
  put(2, 6, 'x', 0x07);
  put(49, 79, 'Z', 0x0E);
  return cells;
}

TEST(RipConvert, TextLinesInUtf8) {
  const std::vector<std::string> lines = RipTextLines(Screen());
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], "A\u263A\u2500\u00B7");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "      x");
  EXPECT_EQ(lines[49], std::string(79, ' ') + "Z");
}

TEST(RipConvert, PictureThroughTheTextRenderer) {
  const pc::VideoFrame frame = RenderRip(Screen());
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  auto pixel = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y) * 720 + x]; };
  // Cell (0, 0): white A on blue; its top-left pixel is background.
  EXPECT_EQ(pixel(0, 0), 0x0000AAu);
  bool white_seen = false;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 9; ++x) white_seen = white_seen || pixel(x, y) == 0xFFFFFFu;
  }
  EXPECT_TRUE(white_seen);
  // Row 1 is 8 pixels high in the 50-row mode; its first cell has a bright red background.
  EXPECT_EQ(pixel(4, 12), 0xFF5555u);
  EXPECT_EQ(pixel(4, 20), 0x000000u);
}

TEST(RipConvert, OnlyEightThousandByteFilesAreScreens) {
  module_writer::TempFolder folder;
  std::vector<uint8_t> cells;
  std::string error;
  folder.Write("SHORT.RIP", std::vector<uint8_t>(7999));
  EXPECT_FALSE(ReadRipFile((folder.path() / "SHORT.RIP").string(), cells, error));
  EXPECT_NE(error.find("7999 bytes"), std::string::npos);
  EXPECT_FALSE(ReadRipFile((folder.path() / "NONE.RIP").string(), cells, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  folder.Write("NORM000.RIP", Screen());
  EXPECT_TRUE(ReadRipFile((folder.path() / "NORM000.RIP").string(), cells, error));
  EXPECT_EQ(cells, Screen());
}

TEST(RipConvert, TheProgramWritesBothBesideTheScreenshot) {
  module_writer::TempFolder folder;
  folder.Write("NORM000.RIP", Screen());
  const std::string command =
      std::string(ORBANDEL_RIPCONVERT) + " " + (folder.path() / "NORM000.RIP").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream text(folder.path() / "NORM000.txt", std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(text)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(contents.substr(0, contents.find('\n')), "A\u263A\u2500\u00B7");
  EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), 50);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder.path() / "NORM000.png").c_str()));
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 400u);
  png_image_free(&image);

  const std::string bad = std::string(ORBANDEL_RIPCONVERT) + " " +
                          (folder.path() / "NORM000.txt").string() + " 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
