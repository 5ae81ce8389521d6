/*
 * Checks packs end to end on a simulated machine: BuildPack makes the bytes, the fixture writes
 * them to a temporary host folder that serves as drive C, and TPack opens them by DOS path.
 * Damaged packs are made by patching the built bytes before writing them. Code that ends the
 * program is watched in two ways: EXPECT_EXIT runs it in a child process and matches its text, or
 * the exit hook throws and the test inspects the machine afterwards. The patched offsets follow
 * the layout: four identifying bytes, the CRC at 4, the item count at 8, then from 12 the
 * four-byte offsets, the sizes and the data.
 */
#include "packs/pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "packs/crc32.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/video.h"
#include "support/textout.h"
#include "tools/packbuilder/packbuilder.h"

namespace {

// A regular expression that matches the text literally.
std::string Literal(std::string_view text) {
  std::string pattern;
  for (const char character : text) {
    // Without the backslash, the "(0)" of an expected message would be read as a group and the
    // pattern would look for a bare 0.
    if (std::string_view("\\^$.|?*+()[]{}").find(character) != std::string_view::npos)
      pattern += '\\';
    pattern += character;
  }
  return pattern;
}

// An unexpected end of the program fails the test instead of ending the test binary.
struct ProgramEnded {
  uint8_t exit_code;
};
// The exception unwinds out of the pack code into the test, so the machine still stands and its
// screen can be examined after the program has "ended".
void ThrowProgramEnded(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

// Inside a death test the program really ends, and its standard output goes
// to standard error, where the death test matches it.
void StdoutToStderr() {
  // The child process inherits the fixture's throwing hook; with it in place the statement would
  // throw instead of exiting with a code.
  pc::SetExitHook(nullptr);
  ::dup2(2, 1);
}

const std::vector<std::string> kModifiedLines = {
    "Warning! C:\\TEST.PAK has been modified or damaged!",
    "Please unpack the original zipfile for the original version",
    "of the file because this program will not work correctly with",
    "modified files.",
    "Note: It is recommended to check your harddisk for errors with",
    "any disk surface scanners to detect and fix any disk problems.",
};

std::string ModifiedPattern() {
  std::string pattern;
  for (const std::string& line : kModifiedLines) {
    // One or more line-end characters are accepted between lines, which also covers the blank line
    // printed after the fourth one.
    if (!pattern.empty()) pattern += "[\r\n]+";
    pattern += Literal(line);
  }
  return pattern;
}

// Gives reproducible bytes, for example 9, 22, 35 for size 3 and seed 9. As 13 is odd, a value
// comes back only after 256 bytes, so data read from a slightly wrong offset doesn't compare
// equal.
PackItemBytes Pattern(std::size_t size, uint8_t seed) {
  PackItemBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the folders of tests running at the same time apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("orbandel_pack_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.string();
    machine_ = std::make_unique<pc::Machine>(settings);
    // From here on, a program end inside a test body throws ProgramEnded; death tests take the
    // hook out again in their child.
    pc::SetExitHook(ThrowProgramEnded);
  }
  void TearDown() override {
    pc::SetExitHook(nullptr);
    // The pack's file is a DOS handle of the machine, so it is closed before the machine goes, and
    // the folder is removed last. Done is harmless for tests that never opened the pack or have
    // already closed it.
    pack_.Done();
    machine_.reset();
    std::filesystem::remove_all(folder_);
  }

  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(folder_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Builds a pack of the items as C:\TEST.PAK and returns its bytes.
  std::vector<uint8_t> WritePack(const std::vector<PackItemBytes>& items) {
    const PackBuildResult built = BuildPack(items);
    // A non-fatal check, because GoogleTest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_EQ(built.error, "");
    WriteBytes("TEST.PAK", built.bytes);
    return built.bytes;
  }

  std::filesystem::path folder_;
  std::unique_ptr<pc::Machine> machine_;
  TPack pack_;
};

TEST_F(PackTest, RoundTripThroughTheBuilder) {
  // The empty second item and the three-byte third one check that neighbouring items keep their
  // own offsets and sizes.
  const std::vector<PackItemBytes> items = {
      Pattern(5000, 1), {}, Pattern(3, 9), Pattern(4096, 200)};
  WritePack(items);
  ::testing::internal::CaptureStdout();
  pack_.Done();  // never opened: nothing happens
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  pack_.Init("C:\\TEST.PAK");
  EXPECT_EQ(pack_.PackName, "C:\\TEST.PAK");
  ASSERT_EQ(pack_.ItemCount, 4);
  EXPECT_EQ(pack_.ProgressMode, kPackProgressNone);
  // The first item follows the 12-byte header and, for four items, 16 bytes of offsets and 16 of
  // sizes: offset 44.
  EXPECT_EQ(pack_.ItemOffset[1], 12 + 8 * 4);
  for (int32_t item = 1; item <= pack_.ItemCount; ++item) {
    // Items are numbered from 1 in the pack, but from 0 in the vector.
    const PackItemBytes& expected = items[static_cast<std::size_t>(item - 1)];
    ASSERT_EQ(pack_.ItemSize[static_cast<std::size_t>(item)],
              static_cast<int32_t>(expected.size()));
    // Seekto leaves the file position at the item's first byte, so a plain DosRead on the pack's
    // handle continues from there.
    pack_.Seekto(item);
    // The spare byte gives the empty item a real buffer address too, as the data pointer of an
    // empty vector may be null.
    std::vector<uint8_t> bytes(expected.size() + 1);
    uint32_t bytes_read = 0;
    ASSERT_EQ(
        DosRead(pack_.PackFile, bytes.data(), static_cast<uint32_t>(expected.size()), bytes_read),
        kDosOk);
    bytes.resize(bytes_read);
    EXPECT_EQ(bytes, expected) << "item " << item;
  }
  pack_.CheckIntegrity();  // returns when the CRC matches
  pack_.Done();
  pack_.Done();
  EXPECT_FALSE(pack_.is_open);
}

TEST_F(PackTest, ProgressCallsPerBlock) {
  struct Call {
    int16_t x, y;
    int32_t last, position, size, height;
    double scale;
  };
  // Static, so that the progress lambda can reach it without a capture.
  static std::vector<Call> calls;
  struct Case {
    std::vector<PackItemBytes> items;
    std::size_t blocks;
  };
  // Blocks are 4096 bytes and run across item borders: 4097 + 100 = 4197 bytes take two reads, not
  // one set of reads per item.
  const std::vector<Case> cases = {
      {{{}}, 1},                // empty data region: one read of 0 bytes
      {{Pattern(8192, 3)}, 2},  // whole blocks: no trailing empty read
      {{Pattern(4097, 3), Pattern(100, 4)}, 2},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = WritePack(c.items);
    pack_.Init("C:\\TEST.PAK");
    pack_.ProgressMode = kPackProgressProc;
    pack_.ProgressX = -3;
    pack_.ProgressY = 7;
    pack_.ProgressHeight = 40000;
    pack_.ProgressScale = 1.5;
    pack_.ProgressProc = [](int16_t x, int16_t y, int32_t& last, int32_t position, int32_t size,
                            int32_t height, double scale) {
      calls.push_back({x, y, last, position, size, height, scale});
      last = position;
    };
    calls.clear();
    pack_.CheckIntegrity();
    ASSERT_EQ(calls.size(), c.blocks);
    EXPECT_EQ(calls.front().last, 0);
    EXPECT_EQ(calls.front().x, -3);
    EXPECT_EQ(calls.front().y, 7);
    EXPECT_EQ(calls.front().height, 40000);
    EXPECT_EQ(calls.front().scale, 1.5);
    // Position and size count the whole file, header and tables included, although the blocks
    // cover the data region.
    EXPECT_EQ(calls.back().position, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(calls.back().size, static_cast<int32_t>(bytes.size()));
    if (calls.size() > 1) {
      EXPECT_EQ(calls[1].last, calls[0].position) << "Last is left to the procedure";
    }
    pack_.Done();
  }
}

TEST_F(PackTest, DotEveryTenthBlock) {
  // The tenth block brings the dot even when it is partial: 36864 bytes are nine blocks and print
  // nothing, one byte more starts the tenth. 81921 bytes make 21 blocks, still two dots.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {40960, "."}, {36864, ""}, {36865, "."}, {81920, ".."}, {81921, ".."}};
  for (const auto& [size, dots] : cases) {
    WritePack({Pattern(size, 5)});
    pack_.Init("C:\\TEST.PAK");
    pack_.ProgressMode = kPackProgressDots;
    ::testing::internal::CaptureStdout();
    pack_.CheckIntegrity();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), dots) << size << " bytes";
    pack_.Done();
  }
}

TEST_F(PackTest, AnyChangeFailsTheCheck) {
  const std::vector<uint8_t> good = WritePack({Pattern(300, 1), Pattern(20, 2)});
  struct Case {
    const char* what;
    std::size_t offset;
  };
  // With two items the offsets start at 12, the sizes at 20 and the data at 28; data byte 310 lies
  // in the second item, past the 300 bytes of the first.
  const std::vector<Case> cases = {
      {"stored CRC", 4}, {"offsets table", 12},        {"sizes table", 20},
      {"item count", 8}, {"data byte", 12 + 16 + 310},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // The count gets a small change, 2 to 3, so that the tables still fit in the 348-byte file.
    // Flipping 0x40 would make it 66, whose tables need 528 bytes, and Init would refuse the file
    // before the CRC check ran.
    bad[c.offset] ^= (c.offset == 8 ? 0x01 : 0x40);
    WriteBytes("TEST.PAK", bad);
    EXPECT_EXIT(
        {
          StdoutToStderr();
          pack_.Init("C:\\TEST.PAK");
          pack_.CheckIntegrity();
        },
        ::testing::ExitedWithCode(0), ModifiedPattern())
        << c.what;
  }
}

TEST_F(PackTest, ModifiedPackWarnsOnAFreshTextScreen) {
  std::vector<uint8_t> bytes = WritePack({Pattern(50, 1)});
  // Only item data changes, so Init still accepts the pack and the CRC check is what fails.
  bytes.back() ^= 1;
  WriteBytes("TEST.PAK", bytes);
  pack_.Init("C:\\TEST.PAK");
  // Starting in a graphics mode shows that the warning itself switches back to text mode 3.
  VideoSetMode(0x13);
  SetTextAttribute(0x1E);
  static std::string written;
  written.clear();
  pc::ConsoleSetHostSink([](std::string_view text, void*) { written += text; }, nullptr);
  // Stays -1 if the check returns without ending the program, which then fails the comparison with
  // 0.
  int exit_code = -1;
  try {
    pack_.CheckIntegrity();
  } catch (const ProgramEnded& ended) {
    exit_code = ended.exit_code;
  }
  pc::ConsoleSetHostSink(nullptr, nullptr);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(VideoGetMode(), 3);
  std::string expected;
  for (std::size_t i = 0; i < kModifiedLines.size(); ++i) {
    expected += kModifiedLines[i] + "\r\n";
    // The blank line after the fourth line puts "Note:" on row 5, where the screen is checked
    // below.
    if (i == 3) expected += "\r\n";
  }
  EXPECT_EQ(written, expected);
  // On the screen, from the top left, in the current text colour.
  const auto cell = [](int row, int column) {
    return FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2));
  };
  const std::string first_line = "Warning! C:\\TEST.PAK";
  for (std::size_t column = 0; column < first_line.size(); ++column) {
    EXPECT_EQ(cell(0, static_cast<int>(column))[0], static_cast<uint8_t>(first_line[column]))
        << column;
    EXPECT_EQ(cell(0, static_cast<int>(column))[1], 0x1E) << column;
  }
  EXPECT_EQ(cell(5, 0)[0], 'N');
  SetTextAttribute(0x07);
}

TEST_F(PackTest, RefusedFilesAndItems) {
  WritePack({Pattern(10, 1), Pattern(10, 2)});
  pack_.Init("C:\\TEST.PAK");
  const std::vector<std::pair<int32_t, std::string>> items = {{0, "(0)"}, {3, "(3)"}, {-1, "(-1)"}};
  // Valid numbers run from 1 to the item count, here 2. Each refusal ends only the child, so the
  // pack stays open here for the valid seek that follows.
  for (const auto& [item, text] : items) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          pack_.Seekto(item);
        },
        ::testing::ExitedWithCode(0), Literal("TPack.Seekto: Invalid item given " + text))
        << item;
  }
  pack_.Seekto(2);
  pack_.Done();

  // An item offset before the file's start: its seek fails.
  std::vector<uint8_t> before_start = WritePack({Pattern(10, 1), Pattern(10, 2)});
  // Byte 19 is the top byte of the second little-endian offset; 38 becomes FF000026h, or
  // -16777178. Init doesn't notice, and item 1 can still be reached.
  before_start[16 + 3] = 0xFF;  // item 2 at a negative offset
  WriteBytes("TEST.PAK", before_start);
  pack_.Init("C:\\TEST.PAK");
  pack_.Seekto(1);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        pack_.Seekto(2);
      },
      ::testing::ExitedWithCode(0), Literal("TPack.Seekto: Pack file is corrupt!"));
  pack_.Done();

  std::vector<uint8_t> not_a_pack = WritePack({Pattern(10, 1)});
  not_a_pack[3] = 0x00;
  WriteBytes("NOTPAK.PAK", not_a_pack);
  std::vector<uint8_t> too_many = WritePack({Pattern(10, 1)});
  too_many[8] = 1;
  too_many[9] = 1;  // 257 items
  WriteBytes("MANY.PAK", too_many);
  WriteBytes("SHORT.PAK", {'P', 'A'});
  // A file that ends inside the header or a table is no pack either.
  const std::vector<uint8_t> two_items = WritePack({Pattern(10, 1), Pattern(10, 2)});
  // Six bytes cut the CRC in half and ten cut the count; the 26 bytes of the last file hold all
  // offsets but only six of the eight bytes of sizes.
  WriteBytes("NOCRC.PAK", std::vector<uint8_t>(two_items.begin(), two_items.begin() + 6));
  WriteBytes("NOCOUNT.PAK", std::vector<uint8_t>(two_items.begin(), two_items.begin() + 10));
  WriteBytes("NOSIZES.PAK",
             std::vector<uint8_t>(two_items.begin(), two_items.begin() + 12 + 8 + 6));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"C:\\NOTPAK.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\MANY.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\SHORT.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\NOCRC.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\NOCOUNT.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\NOSIZES.PAK", "TPack.Init: Pack file is corrupt!"},
      {"C:\\NONE.PAK", "TPack.Init: Cannot open pack file (C:\\NONE.PAK)!"},
  };
  for (const auto& [path, message] : files) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          TPack other;
          other.Init(path);
        },
        ::testing::ExitedWithCode(0), Literal(message))
        << path;
  }
}

}  // namespace
