// orbandel-contactsheet on packs built from simple generated items: every
// screen it lists becomes a PNG of that screen's size, a missing pack leaves
// out only its screens, and a broken item is reported with the reader's message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/testing/harness.h"
#include "platform/video/video.h"
#include "tests/graphics/picture_writer.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  // The exit code stays -1 when the tool could not be started or did not end by itself, so it
  // can't match the 0 or 1 that the tests expect.
  int exit_code = -1;
  std::string output;
};

// The command goes through the shell. Single quotes keep a path with spaces in one piece, though a
// single quote inside a path would end the quoting early. Standard error is merged into the pipe,
// so the tests find error messages and the closing count in the same string.
ToolRun RunTool(const fs::path& packs, const fs::path& output) {
  ToolRun run;
  const std::string command = std::string(ORBANDEL_CONTACTSHEET) + " --packs '" + packs.string() +
                              "' '" + output.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  // Reading to the end of the stream comes first, so the tool can write all its output before the
  // pipe closes. pclose returns a wait status, not an exit code, and a tool killed by a signal has
  // no exit code to extract.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Width and height from a PNG's header; 0, 0 when it is not one.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 8-byte signature is followed by a 4-byte chunk length and the 4-byte chunk type, so the
  // width sits at 16 and the height at 20, which needs 24 bytes. A file that can't be opened reads
  // as empty and also gives 0, 0, so a missing picture fails the size comparison.
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
    return {0, 0};
  // PNG numbers are big-endian: 00 00 02 80 gives 2 << 8 | 80h = 640.
  auto be32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  return {be32(16), be32(20)};
}

class ContactSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("orbandel_contactsheet_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_ / "packs");
    picture_writer::FontBytes font{};
    {
      // The ROM font is copied while the harness exists; the copy outlives this block, so the
      // packs are built without it.
      pc::Harness harness;
      const VideoFarPointer rom = VideoRomFont(16);
      for (size_t i = 0; i < font.size(); ++i)
        font[i] = *FarPtr(rom.segment, static_cast<uint16_t>(rom.offset + i));
    }
    orbandel_ = picture_writer::OrbandelPackItems();
    Write("DESIGN.PAK", picture_writer::DesignPackItems(font));
    Write("ORBANDEL.PAK", orbandel_);
    Write("OLDSTYLE.PAK", picture_writer::StyleGlyphItems(font, picture_writer::GlyphLook::kSolid));
    Write("NEWSTYLE.PAK",
          picture_writer::StyleGlyphItems(font, picture_writer::GlyphLook::kOutlined));
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Write(const std::string& pack, const std::vector<picture_writer::Bytes>& items) {
    // ASSERT_EQ leaves only this function. A failure during SetUp still keeps the test body from
    // running, but after a failure in a call from a test body, that test goes on.
    ASSERT_EQ(picture_writer::WritePack((folder_ / "packs" / pack).string(), items), "");
  }
  fs::path folder_;
  // Kept so that a test can damage one item and write the pack again. Indexes start at 0, file
  // names at 1.
  std::vector<picture_writer::Bytes> orbandel_;
};

struct Expected {
  const char* file;
  uint32_t width, height;
};
// Text screens are drawn in 9-pixel cells, 720x400.
constexpr Expected kSheets[] = {
    {"title-000.png", 640, 480},
    {"title-050.png", 640, 480},
    {"title-100.png", 640, 480},
    {"message-oldstyle.png", 640, 480},
    {"message-newstyle.png", 640, 480},
    {"orbandel-01-title.png", 640, 480},
    {"orbandel-02-authors.png", 1024, 768},
    {"orbandel-03-message-background.png", 640, 480},
    {"orbandel-04-bars-background.png", 320, 200},
    {"orbandel-05-strip.png", 640, 480},
    {"orbandel-06-strip.png", 640, 480},
    {"orbandel-07-note.png", 640, 480},
    {"orbandel-08-piano.png", 1024, 768},
    {"orbandel-09-survey-tile.png", 800, 600},
    {"orbandel-10-scope-tile.png", 640, 480},
    {"orbandel-17-deck.png", 800, 600},
    {"orbandel-18-exit.png", 720, 400},
    {"design-fonts.png", 640, 480},
    {"design-06-authors.png", 1024, 768},
    {"design-08-cursor.png", 800, 600},
    {"lettering-oldstyle.png", 640, 480},
    {"lettering-newstyle.png", 640, 480},
};

TEST_F(ContactSheet, EveryScreenBecomesAPictureOfItsSize) {
  const ToolRun run = RunTool(folder_ / "packs", folder_ / "sheet");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const Expected& sheet : kSheets) {
    EXPECT_EQ(PngSize(folder_ / "sheet" / sheet.file), std::make_pair(sheet.width, sheet.height))
        << sheet.file;
  }
  // The count matches the 22 entries of kSheets, so a screen added to the tool must also be added
  // there.
  EXPECT_NE(run.output.find("22 pictures in"), std::string::npos) << run.output;
}

TEST_F(ContactSheet, AMissingPackLeavesOutOnlyItsScreens) {
  fs::remove(folder_ / "packs" / "NEWSTYLE.PAK");
  const ToolRun run = RunTool(folder_ / "packs", folder_ / "sheet");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("NEWSTYLE.PAK is missing from"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(folder_ / "sheet" / "lettering-newstyle.png"));
  EXPECT_FALSE(fs::exists(folder_ / "sheet" / "message-newstyle.png"));
  EXPECT_EQ(PngSize(folder_ / "sheet" / "lettering-oldstyle.png"), std::make_pair(640u, 480u));
  // Two of the 22 screens need this pack, its lettering and its message, which leaves 20.
  EXPECT_NE(run.output.find("20 pictures in"), std::string::npos) << run.output;
}

TEST_F(ContactSheet, ABrokenItemIsReportedAndTheRestGoesOn) {
  orbandel_[9].resize(orbandel_[9].size() - 1);  // the oscilloscope tile lacks its last pixel
  Write("ORBANDEL.PAK", orbandel_);
  const ToolRun run = RunTool(folder_ / "packs", folder_ / "sheet");
  // One failed screen makes the whole run exit with 1, whereas a missing pack leaves it at 0.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("failed   orbandel-10-scope-tile.png"), std::string::npos)
      << run.output;
  EXPECT_NE(
      run.output.find("MDWVision.TShowGraphics: Graphics file is shorter than its header says"),
      std::string::npos)
      << run.output;
  // The failed screen must leave no file behind, while another item of the same pack still becomes
  // a picture.
  EXPECT_FALSE(fs::exists(folder_ / "sheet" / "orbandel-10-scope-tile.png"));
  EXPECT_EQ(PngSize(folder_ / "sheet" / "orbandel-17-deck.png"), std::make_pair(800u, 600u));
}

}  // namespace
