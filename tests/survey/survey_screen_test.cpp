// The survey screen on the virtual PC: the list at its places, the integrity
// check's slots, the memory test's bar and the report of a faulty card byte.
//
// The packs here are small ones made for reading the screen back: the tile
// is dark, and the glyph of character c is 4 columns wide with the value c in
// its first two, so with the lettering's 2-pixel overlap character i of a
// text drawn at x is the pixel value at x + 2i.
#include "survey/survey_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "card/gus.h"
#include "config/settings.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/testing/harness.h"
#include "shell/cmdline.h"
#include "survey/cache.h"
#include "survey/cpu.h"
#include "survey/windows.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/picture_writer.h"
#include "tests/survey/survey_fixture.h"

namespace {

using picture_writer::Bytes;
using Screen = std::vector<uint8_t>;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTileWidth = 64;
constexpr int kTileHeight = 48;
constexpr int kStripY = 570;

// Tile values run from 0 to 63 and change from pixel to pixel, so a tile drawn a little out of
// place does not match.
uint8_t TileAt(int x, int y) { return static_cast<uint8_t>((x + 3 * y) % 64); }
// What the screen shows of the tile: the index halved.
uint8_t Background(int x, int y) {
  // Halving keeps the background at 31 or less, below the first glyph value of 33. That is what
  // lets ReadText tell letters from tile.
  return static_cast<uint8_t>(TileAt(x % kTileWidth, y % kTileHeight) >> 1);
}

std::vector<Bytes> GlyphItems() {
  std::vector<Bytes> glyphs(256);
  // Codes outside 33 to 126, the space among them, keep empty items and so have no picture.
  for (int c = 33; c <= 126; ++c) {
    const auto v = static_cast<uint8_t>(c);
    glyphs[static_cast<size_t>(c)] =
        picture_writer::RawGfx(4, 2, {v, v, 0, 0, v, v, 0, 0}, nullptr);
  }
  return glyphs;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder of its own as drive C: of the virtual PC. The usual order is: build the
// harness from Machine(), write the packs, then call StartUp inside Run, because StartUp opens
// ORBANDEL.PAK from that folder.
class SurveyScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("orbandel_survey_screen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    WriteBytes(folder_ / "ORBANDEL.EXE", {'M', 'Z'});
    // Leaves the hard disk lines out, so the list has eight lines that do not depend on the host's
    // disk.
    settings.hard_disk_check = false;
    FillCommandWords({});
  }
  void TearDown() override {
    // The packs are global and may still have their files open, so they are closed before the
    // folder is removed. The settings go back to their defaults for the next test, and a failed
    // removal is ignored.
    OrbandelPack.Done();
    StylePack.Done();
    settings = Settings{};
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  pc::MachineSettings Machine() const {
    pc::MachineSettings machine = survey_test::SurveyMachine();
    machine.drives['C'] = folder_.string();
    machine.program_path = (folder_ / "ORBANDEL.EXE").string();
    return machine;
  }

  // The packs made for reading the screen back; ORBANDEL.PAK carries a
  // filler item so that its check takes many blocks.
  void WriteReadablePacks(pc::Harness& harness) {
    // Items 8 and 9 of the program pack are the tile with its grey palette and the filler; the
    // items before them stay empty.
    Bytes tile;
    for (int y = 0; y < kTileHeight; ++y) {
      for (int x = 0; x < kTileWidth; ++x) tile.push_back(TileAt(x, y));
    }
    const picture_writer::PaletteBytes grey = picture_writer::GreyPalette();
    std::vector<Bytes> program_items(10);
    program_items[8] = picture_writer::RawGfx(kTileWidth, kTileHeight, tile, &grey);
    program_items[9] = Bytes(200000, 7);
    std::vector<Bytes> design_items;
    // The design items use the ROM font, which is taken from the virtual PC, so they are built
    // inside Run.
    harness.Run([&] {
      design_items = picture_writer::DesignPackItems(graphics_test::RomFont());
      return 0;
    });
    // Both style packs get the same glyphs, so text reads back alike whichever style draws it.
    for (const auto& [name, items] : {std::pair{"ORBANDEL.PAK", program_items},
                                      {"DESIGN.PAK", design_items},
                                      {"OLDSTYLE.PAK", GlyphItems()},
                                      {"NEWSTYLE.PAK", GlyphItems()}}) {
      // WritePack returns an error text, empty on success. A failed ASSERT leaves this helper
      // only, and the calling test goes on.
      ASSERT_EQ(picture_writer::WritePack((folder_ / name).string(), items), "");
    }
  }
  // The packs the build made.
  void CopyBuiltPacks() {
    // Copies from the folder the build names in ORBANDEL_PROGRAM_DIR; a missing pack makes
    // copy_file throw and the test fail.
    for (const char* name : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
      std::filesystem::copy_file(std::filesystem::path(ORBANDEL_PROGRAM_DIR) / name, folder_ / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  // ORBANDEL.STP with started, played and seconds.
  void WriteStatistics(int32_t started, int32_t played, int32_t seconds) {
    // Three 32-bit values, low byte first: 7384 is written as D8 1C 00 00. The cast to unsigned
    // comes before the shift, so a negative value would be split by its bits.
    Bytes bytes;
    for (const int32_t value : {started, played, seconds}) {
      for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    }
    WriteBytes(folder_ / "ORBANDEL.STP", bytes);
  }

  // The start-up the survey relies on: detections, the card, the desktop
  // and ORBANDEL.PAK.
  static void StartUp() {
    // The list shows what the detections and the card check found, so they come before any
    // drawing, and the desktop is started before the pack is opened.
    DetectWindows();
    DetectDiskCache();
    DetectProcessor();
    GusReadConfiguration();
    GusStartupCheck("");
    StartGraphicsDesktop();
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
  }

  static Screen Capture(const pc::Harness& harness) {
    // A scan line in video memory may be longer than the picture is wide, so rows are found by
    // bytes_per_scan_line and 800 pixels are taken from each.
    const auto memory = harness.VideoMemory();
    Screen screen;
    for (int y = 0; y < kHeight; ++y) {
      const auto row =
          memory.begin() + static_cast<std::ptrdiff_t>(y) * ModeInfo.bytes_per_scan_line;
      screen.insert(screen.end(), row, row + kWidth);
    }
    return screen;
  }
  static uint8_t At(const Screen& screen, int x, int y) {
    // The coordinates are not checked; callers keep x below 800 and y below 600.
    return screen[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
  }
  // The text drawn at (x, y) with the readable glyphs, read back up to
  // column end; inverted reads it from under a progress bar.
  static std::string ReadText(const Screen& screen, int x, int y, int end = kWidth,
                              bool inverted = false) {
    std::string text;
    // Reads the top row of the letters, two columns per character. Values outside 33 to 126 become
    // spaces, and trailing ones are cut, so a stretch of bare tile gives an empty string.
    for (int column = x; column < end; column += 2) {
      uint8_t value = At(screen, column, y);
      if (inverted) value = static_cast<uint8_t>(255 - value);
      text += value >= 33 && value <= 126 ? static_cast<char>(value) : ' ';
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // How many columns of the strip, from x, are inverted against before; the
  // columns after them must be as they were.
  static int InvertedColumns(const Screen& before, const Screen& now, int x, int width) {
    // Row 580 lies below the two-row caption, so letters do not disturb the count. A pixel can't
    // equal its own inverse, since 255 is odd, so an inverted column is not mistaken for an
    // untouched one.
    const int y = kStripY + 10;
    int count = 0;
    while (count < width && At(now, x + count, y) == 255 - At(before, x + count, y)) ++count;
    for (int column = x + count; column < x + width; ++column) {
      // A change beyond the first untouched column means a gap or a stray mark, reported as -1,
      // which no expected width matches.
      if (At(now, column, y) != At(before, column, y)) return -1;
    }
    return count;
  }
  // Where a screenshot goes when ORBANDEL_SCREENSHOTS names a folder.
  static std::string ScreenshotPath(const char* name) {
    const char* folder = std::getenv("ORBANDEL_SCREENSHOTS");
    return folder == nullptr ? std::string() : std::string(folder) + "/" + name;
  }

  std::filesystem::path folder_;
};

TEST_F(SurveyScreen, TheListStandsAtItsPlacesOverTheHalvedTile) {
  pc::Harness harness(Machine());
  WriteReadablePacks(harness);
  WriteStatistics(7, 1, 75);
  harness.Run([] {
    StartUp();
    DrawSurveyList();
    return 0;
  });
  EXPECT_EQ(XRes(), kWidth);
  EXPECT_EQ(YRes(), kHeight);
  // The palette has 6 bits per colour, so a grey level is the index divided by 4: 100 gives 25 and
  // 255 gives 63.
  for (const auto& [index, level] : {std::pair{0, 0}, {5, 1}, {100, 25}, {255, 63}}) {
    uint8_t red = 0, green = 0, blue = 0;
    harness.Palette(static_cast<uint8_t>(index), red, green, blue);
    EXPECT_EQ(red, level) << index;
    EXPECT_EQ(green, level) << index;
    EXPECT_EQ(blue, level) << index;
  }
  const Screen screen = Capture(harness);
  // An empty value marks a line whose text varies from run to run, such as the date of the program
  // file just written; it must merely show something.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"Video Card", "Orbandel Virtual SVGA (2048k)"},
      {"CPU Type", "Pentium 100MHz, FPU is Built-In"},
      {"Soundcard Found", "Gravis UltraSound at 220h IRQ11 DMA1"},
      {"Output Chip", "44KHz, 16bits, Stereo, GF1"},
      {"Free XMS/Conv", ""},
      {"Harddisk Cache", "No cache has been installed"},
      {"Compilation Date", ""},
      {"Running Times", "7 (1 module, 01:15)"},
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    // Lines stand 40 rows apart from row 50 on, with labels at column 10 and values at 230.
    // Reading the label stops at 230 so that the value does not run into it.
    const int y = 50 + 40 * static_cast<int>(n);
    EXPECT_EQ(ReadText(screen, 10, y, 230), lines[n].first) << n;
    const std::string value = ReadText(screen, 230, y);
    if (lines[n].second.empty()) {
      EXPECT_FALSE(value.empty()) << n;
    } else {
      EXPECT_EQ(value, lines[n].second) << n;
    }
    // Nothing is drawn left of the label or between the lines.
    EXPECT_EQ(At(screen, 9, y), Background(9, y)) << n;
    // The glyphs are two rows high, so the row at y + 2 must be tile again.
    EXPECT_EQ(At(screen, 10, y + 2), Background(10, y + 2)) << n;
  }
  // The place of a ninth line must be empty.
  EXPECT_EQ(ReadText(screen, 10, 50 + 40 * 8), "");
  // The points include both sides of a tile corner, (63, 47) and (64, 48), and the last pixel of
  // the screen.
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 47}, {64, 48}, {799, 599}, {500, 300}}) {
    EXPECT_EQ(At(screen, x, y), Background(x, y)) << x << "," << y;
  }
}

TEST_F(SurveyScreen, TheIntegrityCheckInvertsTheWholeStripSlotBySlotNeverBackwards) {
  pc::Harness harness(Machine());
  WriteReadablePacks(harness);
  Screen before;
  Screen after;
  // The progress callback is a lambda without captures, so it reaches the test's local variables
  // through this static function.
  static std::function<void(int16_t, int32_t)> watch;
  // For each of the four slots, the inverted width after every progress call, in order.
  std::vector<std::vector<int>> covered(4);
  harness.Run([&] {
    StartUp();
    DrawSurveyList();
    before = Capture(harness);
    watch = [&](int16_t x, int32_t last) {
      const Screen now = Capture(harness);
      const int slot = x / 200;
      // The slots before are full, the slot's columns past the progress
      // and the slots after untouched.
      covered[static_cast<size_t>(slot)].push_back(InvertedColumns(before, now, x, kWidth - x));
      EXPECT_EQ(covered[static_cast<size_t>(slot)].back(), last * 2) << slot;
      EXPECT_EQ(InvertedColumns(before, now, 0, x), x) << slot;
    };
    CheckProgramIntegrity([](int16_t x, int16_t y, int32_t& last, int32_t position, int32_t size,
                             int32_t height, double scale) {
      // The real drawing goes first: it updates last through the reference, and the watcher then
      // compares the screen with the new value, two columns per percent.
      SurveyIntegrityProgress(x, y, last, position, size, height, scale);
      watch(x, last);
    });
    after = Capture(harness);
    return 0;
  });
  // The function refers to locals of this test, so it is emptied before they go.
  watch = nullptr;
  for (size_t slot = 0; slot < covered.size(); ++slot) {
    ASSERT_FALSE(covered[slot].empty()) << slot;
    for (size_t step = 1; step < covered[slot].size(); ++step) {
      // Equal widths are fine, as a block may not reach the next percent, but a smaller one would
      // mean columns inverted back.
      EXPECT_GE(covered[slot][step], covered[slot][step - 1]) << slot;
    }
    EXPECT_EQ(covered[slot].back(), 200) << slot;
  }
  // ORBANDEL.PAK's 49 blocks show in between steps.
  EXPECT_GT(covered[0].size(), 40u);
  // The middle step of the first slot must be partly full, which rules out a bar that jumps from
  // nothing to full.
  EXPECT_GT(covered[0][covered[0].size() / 2], 0);
  EXPECT_LT(covered[0][covered[0].size() / 2], 200);

  // Rows 570 to 599 are inverted, the caption with them; nothing above.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The caption was drawn after the first capture, so its pixels cannot be compared with it.
      // Its 26 characters at two columns each fill 364 to 415, on the glyphs' two rows.
      const bool caption = (y == kStripY || y == kStripY + 1) && x >= 364 && x < 416;
      if (caption) continue;
      const uint8_t expected = y < kStripY ? At(before, x, y) : 255 - At(before, x, y);
      ASSERT_EQ(At(after, x, y), expected) << x << "," << y;
    }
  }
  // 24 glyphs of 3 columns each, centred: from x = 400 - 36.
  EXPECT_EQ(ReadText(after, 364, kStripY, kWidth, true), "Checking Program Integrity");
  EXPECT_EQ(At(after, 363, kStripY), 255 - Background(363, kStripY));
}

TEST_F(SurveyScreen, AMissingOrDamagedPackEndsTheProgram) {
  struct Case {
    const char* pack;
    bool remove;
    const char* message;
  };
  const Case cases[] = {
      {"DESIGN.PAK", true, "TPack.Init: Cannot open pack file (C:\\DESIGN.PAK)!"},
      {"NEWSTYLE.PAK", false, "Warning! C:\\NEWSTYLE.PAK has been modified or damaged!"},
  };
  for (const Case& c : cases) {
    pc::Harness harness(Machine());
    // Written anew for each case, so the pack removed in the first one is back for the second.
    WriteReadablePacks(harness);
    // The start-up runs with sound packs; the damage is done between the two runs, so it is the
    // integrity check that meets it.
    harness.Run([] {
      StartUp();
      return 0;
    });
    const std::filesystem::path pack = folder_ / c.pack;
    if (c.remove) {
      std::filesystem::remove(pack);
    } else {
      // Opening for both reading and writing keeps the contents; the last byte is then replaced
      // and the length stays the same.
      std::fstream file(pack, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(-1, std::ios::end);
      file.put('\x55');
    }
    const pc::Harness::Result result = harness.Run([] {
      ShowSurveyScreen(kSurveyIntegrityCheck);
      return 1;
    });
    EXPECT_EQ(result.end, pc::Harness::End::kExited) << c.pack;
    EXPECT_EQ(result.exit_code, 0) << c.pack;
    EXPECT_NE(harness.ConsoleOutput().find(c.message), std::string::npos) << c.pack;
    // The pack is global and its exit path did not return here, so it is closed before the next
    // machine rewrites the file.
    OrbandelPack.Done();
  }
}

TEST_F(SurveyScreen, TheMemoryTestBarCoversTheBottomAsTheTestGoes) {
  pc::MachineSettings machine = Machine();
  // With 256 KiB one KiB is 1/256 of the bar, which makes the last step easy to work out, and the
  // test short.
  machine.card_dram_bytes = 256 * 1024;
  pc::Harness harness(machine);
  WriteReadablePacks(harness);
  Screen before;
  Screen after;
  harness.Run([&] {
    StartUp();
    DrawSurveyList();
    before = Capture(harness);
    SurveyMemoryTestBar bar;
    TestCardMemory(bar);
    after = Capture(harness);
    return 0;
  });
  // The last KiB starts at 255/256 of the way: 796.875 of 800 columns.
  EXPECT_EQ(InvertedColumns(before, after, 0, kWidth), 797);
  for (const int y : {kStripY - 1, kStripY, kHeight - 1}) {
    const bool inverted = y >= kStripY;
    EXPECT_EQ(At(after, 0, y), inverted ? 255 - At(before, 0, y) : At(before, 0, y)) << y;
    EXPECT_EQ(At(after, 796, y), inverted ? 255 - At(before, 796, y) : At(before, 796, y)) << y;
    // Column 797 is the first one the bar does not reach, so it must look as before.
    EXPECT_EQ(At(after, 797, y), At(before, 797, y)) << y;
  }
  // 29 glyphs of 3 columns, centred: from x = 400 - 43.
  EXPECT_EQ(ReadText(after, 357, kStripY, 421, true), "Testing Gravis UltraSound Memory");
  // The console shows the same last step as the bar: 255 / 256 is 99.61 percent.
  EXPECT_NE(harness.ConsoleOutput().find("99.61%\r"), std::string::npos);
}

TEST_F(SurveyScreen, AFaultyCardByteIsReportedWithTheWindowsThatRuns) {
  struct Case {
    uint32_t bad_byte;
    uint16_t windows_version;
    const char* location;
    const char* advice;
  };
  // The location is printed in decimal and as eight hex digits: 0x1234 is 4660 and 0x3FF03 is
  // 261891. The advice on row 10 depends on the Windows version.
  const Case cases[] = {
      {0x1234, 0, "Location: 4660 00001234",
       "Though Windows is not installed, if there are any multitasking operating"},
      {0x3FF03, 0x0400, "Location: 261891 0003FF03",
       "Warning! Windows 95 is installed. If there is an UltraSound"},
  };
  for (const Case& c : cases) {
    pc::MachineSettings machine = Machine();
    machine.card_bad_dram_byte = c.bad_byte;
    machine.windows_version = c.windows_version;
    pc::Harness harness(machine);
    WriteReadablePacks(harness);
    const pc::Harness::Result result = harness.Run([] {
      StartUp();
      ShowSurveyScreen(kSurveyMemoryTest);
      return 1;
    });
    EXPECT_EQ(result.end, pc::Harness::End::kExited) << c.bad_byte;
    EXPECT_EQ(result.exit_code, 0) << c.bad_byte;
    // 80 columns show that the screen has gone back to text mode, where the report can be read.
    EXPECT_EQ(harness.TextColumns(), 80);
    EXPECT_EQ(harness.TextRow(2), "Warning! An error found in the Gravis UltraSound DRAM!");
    EXPECT_EQ(harness.TextRow(3), c.location) << c.bad_byte;
    EXPECT_EQ(harness.TextRow(10), c.advice) << c.bad_byte;
    OrbandelPack.Done();
  }
}

// The shipped packs pass the check, and the screens as a user sees them,
// with the hard disk lines.
TEST_F(SurveyScreen, TheBuiltPacksPassAndTheScreensAsShown) {
  CopyBuiltPacks();
  WriteStatistics(12, 40, 7384);
  settings.hard_disk_check = true;
  {
    pc::Harness harness(Machine());
    // Static for the same reason as the watcher above: the callback can't capture. It refers to
    // this block's harness, so it is emptied before the block ends.
    static std::function<void()> shoot;
    shoot = [&] {
      if (const std::string path = ScreenshotPath("survey-integrity-check.png"); !path.empty())
        harness.SaveScreenshot(path);
    };
    const pc::Harness::Result result = harness.Run([] {
      StartUp();
      DrawSurveyList();
      // A picture halfway through the third pack.
      CheckProgramIntegrity([](int16_t x, int16_t y, int32_t& last, int32_t position, int32_t size,
                               int32_t height, double scale) {
        // Kept because the call changes last. The picture is taken on the one step that crosses 50
        // percent in the slot at x = 400, the third.
        const int32_t before = last;
        SurveyIntegrityProgress(x, y, last, position, size, height, scale);
        if (x == 400 && before < 50 && last >= 50) shoot();
      });
      return 0;
    });
    shoot = nullptr;
    EXPECT_EQ(result.end, pc::Harness::End::kReturned);
    // Closes the pack opened on the first machine, as StartUp opens it again on the second.
    OrbandelPack.Done();
  }
  pc::MachineSettings machine = Machine();
  machine.card_dram_bytes = 512 * 1024;
  // 0x51234 is 332340, about 63 percent of 512 KiB, so the bar passes column 400 and its picture
  // can be taken before the fault ends the test.
  machine.card_bad_dram_byte = 0x51234;
  pc::Harness harness(machine);
  // Draws the bar as usual and then reports the column reached, so a picture includes the columns
  // just inverted. at_column must be set before the test starts, since calling an empty
  // std::function throws.
  struct ShootingBar : SurveyMemoryTestBar {
    std::function<void(uint16_t)> at_column;
    void InvertColumns(uint16_t first_column, uint16_t end_column) override {
      SurveyMemoryTestBar::InvertColumns(first_column, end_column);
      at_column(end_column);
    }
  };
  const std::string path = ScreenshotPath("survey-memory-test.png");
  bool shot = false;
  const pc::Harness::Result result = harness.Run([&] {
    StartUp();
    DrawSurveyList();
    ShootingBar bar;
    bar.at_column = [&](uint16_t column) {
      // Takes one picture, at the first step that reaches the middle; if saving fails, shot stays
      // false and the next step tries again.
      if (!shot && column >= 400 && !path.empty()) shot = harness.SaveScreenshot(path);
    };
    TestCardMemory(bar);
    return 1;
  });
  // The faulty byte makes TestCardMemory end the program, so the return value 1 is not reached.
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_EQ(harness.TextRow(3), "Location: 332340 00051234");
  if (const std::string error = ScreenshotPath("survey-memory-error.png"); !error.empty()) {
    harness.SaveScreenshot(error);
  }
}

}  // namespace
