// The frame renderer: known cells and pixels in, host colours out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/ports.h"
#include "platform/video/video.h"
#include "platform/video/video_card.h"
#include "platform/video/video_frame.h"
#include "tests/machine_fixture.h"

namespace {

constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kLightRed = 0xFF5555;
constexpr uint32_t kRed = 0xAA0000;
constexpr uint32_t kBlack = 0x000000;

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  uint8_t* cell = FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2));
  cell[0] = character;
  cell[1] = attribute;
}

uint32_t Pixel(const pc::VideoFrame& frame, int x, int y) {
  return frame.pixels[size_t(y) * frame.width + x];
}

// The cell's 9-pixel lines as text: '#' where the foreground shows.
std::vector<std::string> CellPicture(const pc::VideoFrame& frame, int column, int row, int height,
                                     uint32_t foreground) {
  std::vector<std::string> lines;
  for (int line = 0; line < height; ++line) {
    std::string text;
    for (int x = 0; x < 9; ++x)
      text += Pixel(frame, column * 9 + x, row * height + line) == foreground ? '#' : '.';
    lines.push_back(text);
  }
  return lines;
}

// Glyphs of the IBM VGA ROM, drawn here from its published character set
// (the ninth column is blank, or a copy of the eighth for 0xC0-0xDF), and
// the 8x8 glyph of the IBM PC BIOS.
// clang-format off
const std::vector<std::string> kVgaA = {
    ".........",
    ".........",
    "...#.....",
    "..###....",
    ".##.##...",
    "##...##..",
    "##...##..",
    "#######..",
    "##...##..",
    "##...##..",
    "##...##..",
    "##...##..",
    ".........",
    ".........",
    ".........",
    ".........",
};
const std::vector<std::string> kVgaI = {
    ".........",
    ".........",
    "..####...",
    "...##....",
    "...##....",
    "...##....",
    "...##....",
    "...##....",
    "...##....",
    "...##....",
    "...##....",
    "..####...",
    ".........",
    ".........",
    ".........",
    ".........",
};
const std::vector<std::string> kVgaHorizontalLine = {
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    "#########",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
};
const std::vector<std::string> kBiosZ = {
    "#######..",
    "##...##..",
    "#...##...",
    "...##....",
    "..##..#..",
    ".##..##..",
    "#######..",
    ".........",
};
// clang-format on

TEST(VideoRender, TextCellDrawsTheRomGlyphInItsColoursWithNineDotCells) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VideoSetCursorShape(0x20, 0);  // cursor hidden
  PutCell(2, 1, 'A', 0x1E);      // yellow on blue
  PutCell(3, 1, 0xC4, 0x1E);     // a line-drawing character fills the ninth column
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(CellPicture(frame, 2, 1, 16, kYellow), kVgaA);
  EXPECT_EQ(CellPicture(frame, 3, 1, 16, kYellow), kVgaHorizontalLine);
  EXPECT_EQ(Pixel(frame, 2 * 9, 16), kBlue);
  EXPECT_EQ(Pixel(frame, 0, 0), kBlack);
}

TEST(VideoRender, FiftyRowsUseTheEightLineFont) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VideoLoadRomFont8x8(0);
  VideoSetCursorShape(0x20, 0);
  PutCell(79, 49, 'Z', 0x0E);
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(CellPicture(frame, 79, 49, 8, kYellow), kBiosZ);
}

TEST(VideoRender, AttributeBit7BlinksOrBrightensTheBackground) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VideoSetCursorShape(0x20, 0);
  PutCell(0, 0, 'I', 0xCE);  // yellow on red, bit 7 set
  pc::VideoFrame frame;
  // Blinking on: the background is red, and in the off phase (frames 16-31)
  // the character disappears into it.
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), kRed);
  EXPECT_EQ(CellPicture(frame, 0, 0, 16, kYellow), kVgaI);
  machine.AdvanceTo(20 * pc::kVideoFrameNs);
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(CellPicture(frame, 0, 0, 16, kYellow), std::vector<std::string>(16, "........."));
  // Blinking off: bit 7 gives a light red background and the character stays.
  VideoSetBlink(false);
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), kLightRed);
  EXPECT_EQ(CellPicture(frame, 0, 0, 16, kYellow), kVgaI);
}

TEST(VideoRender, CursorShowsInTheForegroundOnItsLinesAndBlinks) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PutCell(5, 2, ' ', 0x0E);
  VideoSetCursorPosition(0, 2, 5);
  VideoSetCursorShape(6, 7);  // lines 13 and 14 of the 16-line cell
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 5 * 9 + 4, 2 * 16 + 12), kBlack);
  EXPECT_EQ(Pixel(frame, 5 * 9 + 4, 2 * 16 + 13), kYellow);
  EXPECT_EQ(Pixel(frame, 5 * 9 + 8, 2 * 16 + 14), kYellow);
  EXPECT_EQ(Pixel(frame, 5 * 9 + 4, 2 * 16 + 15), kBlack);
  machine.AdvanceTo(8 * pc::kVideoFrameNs);
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 5 * 9 + 4, 2 * 16 + 13), kBlack);
}

TEST(VideoRender, TextColoursGoThroughThePaletteRegistersAndTheDac) {
  pc::Machine machine(machine_test::SteppedHeadless());
  VideoSetCursorShape(0x20, 0);
  PutCell(0, 0, ' ', 0xA0);  // background 10 is DAC entry 58 by default
  VideoSetBlink(false);
  PortOut8(0x3C8, 58);
  for (uint8_t value : {0, 40, 40}) PortOut8(0x3C9, value);
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), 0x00A2A2u);
  VideoSetPaletteRegister(10, 1);
  pc::RenderVideoFrame(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), kBlue);
}

TEST(VideoRender, GraphicsModesGoThroughTheDacOrTheirColourFields) {
  pc::Machine machine(machine_test::SteppedHeadless());
  pc::VideoFrame frame;
  VideoSetMode(0x13);
  VideoSetDacRegister(200, 63, 32, 1);
  *FarPtr(0xA000, 199 * 320 + 319) = 200;
  pc::RenderVideoFrame(frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(Pixel(frame, 319, 199), 0xFF8204u);
  EXPECT_EQ(Pixel(frame, 0, 0), kBlack);

  ASSERT_EQ(VbeSetMode(0x111), kVbeSuccess);  // 640x480, 5:6:5
  uint8_t* pixel = FarPtr(0xA000, 2 * 10);
  pixel[0] = 0x1F;  // blue full, green 0
  pixel[1] = 0xF8;  // red full
  pc::RenderVideoFrame(frame);
  ASSERT_EQ(frame.width, 640);
  EXPECT_EQ(Pixel(frame, 10, 0), 0xFF00FFu);
}

TEST(VideoRender, SnapshotRendersLaterWithoutTheMachine) {
  pc::VideoSnapshotPtr snapshot;
  {
    pc::Machine machine(machine_test::SteppedHeadless());
    ASSERT_EQ(VbeSetMode(0x101), kVbeSuccess);
    *FarPtr(0xA000, 5) = 1;  // palette entry 1 of the default set is blue
    snapshot = pc::CaptureVideoSnapshot();
    *FarPtr(0xA000, 5) = 0;
  }
  pc::VideoFrame frame;
  pc::RenderVideoSnapshot(*snapshot, frame);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(Pixel(frame, 5, 0), kBlue);
}

// An update from the previous screen draws what a full rendering draws, and
// names exactly the pixels that changed.
struct Update {
  pc::VideoFrame frame;
  pc::FrameChanges changes;
};
void ExpectSameAsFullRendering(const pc::VideoSnapshot& snapshot, const pc::VideoFrame& frame) {
  pc::VideoFrame full;
  pc::RenderVideoSnapshot(snapshot, full);
  ASSERT_EQ(frame.width, full.width);
  ASSERT_EQ(frame.height, full.height);
  EXPECT_TRUE(frame.pixels == full.pixels);
}
int ChangedRows(const pc::FrameChanges& changes) {
  int rows = 0;
  for (size_t y = 0; y < changes.first.size(); ++y) rows += changes.first[y] != changes.end[y];
  return rows;
}

TEST(VideoUpdate, ATextCellThatChangesIsAllThatIsRedrawn) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PutCell(3, 2, 'A', 0x1E);
  const pc::VideoSnapshotPtr before = pc::CaptureVideoSnapshot();
  Update update;
  pc::UpdateVideoFrame(*before, nullptr, update.frame, update.changes);
  EXPECT_TRUE(update.changes.resized);
  ExpectSameAsFullRendering(*before, update.frame);

  PutCell(10, 4, 'B', 0x4F);
  PutCell(12, 4, 'C', 0x07);
  const pc::VideoSnapshotPtr after = pc::CaptureVideoSnapshot();
  pc::UpdateVideoFrame(*after, before.get(), update.frame, update.changes);
  ExpectSameAsFullRendering(*after, update.frame);
  EXPECT_FALSE(update.changes.resized);
  // Row 4 of 16-line cells: pixel rows 64..79, columns 90..116 (cells 10 to 12).
  EXPECT_EQ(ChangedRows(update.changes), 16);
  for (int y = 64; y < 80; ++y) {
    EXPECT_EQ(update.changes.first[y], 90) << y;
    EXPECT_EQ(update.changes.end[y], 117) << y;
  }

  const pc::VideoSnapshotPtr again = pc::CaptureVideoSnapshot();
  pc::UpdateVideoFrame(*again, after.get(), update.frame, update.changes);
  EXPECT_FALSE(update.changes.Any());
}

TEST(VideoUpdate, AnotherPaletteOrModeDrawsTheWholeScreen) {
  pc::Machine machine(machine_test::SteppedHeadless());
  PutCell(0, 0, 'X', 0x01);
  const pc::VideoSnapshotPtr text = pc::CaptureVideoSnapshot();
  Update update;
  pc::UpdateVideoFrame(*text, nullptr, update.frame, update.changes);

  // DAC entry 1 (blue, the attribute's foreground) becomes red: only pixels
  // drawn in it change, but every cell is drawn again to find them.
  VideoSetDacRegister(1, 63, 0, 0);
  const pc::VideoSnapshotPtr recoloured = pc::CaptureVideoSnapshot();
  pc::UpdateVideoFrame(*recoloured, text.get(), update.frame, update.changes);
  ExpectSameAsFullRendering(*recoloured, update.frame);
  EXPECT_FALSE(update.changes.resized);
  EXPECT_GT(ChangedRows(update.changes), 0);
  EXPECT_LE(ChangedRows(update.changes), 16);

  ASSERT_EQ(VbeSetMode(0x101), kVbeSuccess);
  const pc::VideoSnapshotPtr graphics = pc::CaptureVideoSnapshot();
  pc::UpdateVideoFrame(*graphics, recoloured.get(), update.frame, update.changes);
  ExpectSameAsFullRendering(*graphics, update.frame);
  EXPECT_TRUE(update.changes.resized);
  EXPECT_EQ(ChangedRows(update.changes), 480);

  *FarPtr(0xA000, 640 * 7 + 20) = 4;
  const pc::VideoSnapshotPtr drawn = pc::CaptureVideoSnapshot();
  pc::UpdateVideoFrame(*drawn, graphics.get(), update.frame, update.changes);
  ExpectSameAsFullRendering(*drawn, update.frame);
  EXPECT_EQ(ChangedRows(update.changes), 1);
  EXPECT_EQ(update.changes.first[7], 20);
  EXPECT_EQ(update.changes.end[7], 21);
}

}  // namespace
