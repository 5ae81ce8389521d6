// Format detection, load results, the corpus of real modules, and broken files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "tests/engine/loaders/loader_fixture.h"

namespace {

// The only note sits on the last channel, so the highest declared channel carries data:
// SmallMod("8CHN", 8) writes it to channel index 7. The one sample is 64 bytes long.
module_writer::Bytes SmallMod(const std::string& signature, int channels) {
  module_writer::ModSong mod;
  mod.signature = signature;
  mod.channels = channels;
  mod.samples.push_back({.data = std::vector<int8_t>(64, 3)});
  mod.At(0, 0, channels - 1) = {.period = 428, .instrument = 1};
  return module_writer::WriteMod(mod);
}

TEST_F(LoaderTest, DetectionAndResults) {
  // One file and what the song state must hold after loading it. A refused file expects kNone and
  // 0 channels, whatever its header declared.
  struct Case {
    const char* what;
    module_writer::Bytes bytes;
    uint8_t result;
    engine::ModuleKind kind;
    uint16_t channels;
  };
  module_writer::Bytes unknown = SmallMod("M.K.", 4);
  // A MOD keeps its four-byte signature at offset 1080, so the file stays well formed except for
  // its mark.
  std::copy_n("ABCD", 4, unknown.begin() + 1080);
  module_writer::Bytes truncated = SmallMod("M.K.", 4);
  // Sample data ends a MOD, so the 64-byte sample keeps 54 bytes and everything before it is
  // whole.
  truncated.resize(truncated.size() - 10);
  module_writer::Bytes truncated_patterns = SmallMod("8CHN", 8);
  // The header ends at 1084. One 8-channel pattern takes 64 * 8 * 4 = 2048 bytes, so 300 bytes
  // stop inside its tenth row.
  truncated_patterns.resize(1084 + 300);
  module_writer::Bytes s3m = module_writer::WriteS3m({});
  module_writer::Bytes s3m_cut = s3m;
  // The SCRM mark at offset 44 survives, so the file is still recognised as an S3M and the result
  // is kLoadCorrupted, not kLoadUnknownFormat.
  s3m_cut.resize(100);
  module_writer::Bytes xm = module_writer::WriteXm({});
  module_writer::Bytes xm_cut = xm;
  // With the usual header of 60 + 276 = 336 bytes, only four bytes of the first pattern's header
  // remain.
  xm_cut.resize(340);
  const Case cases[] = {
      {"M.K.", SmallMod("M.K.", 4), kLoadOk, engine::ModuleKind::kMod, 4},
      {"M!K!", SmallMod("M!K!", 4), kLoadOk, engine::ModuleKind::kMod, 4},
      {"FLT4", SmallMod("FLT4", 4), kLoadOk, engine::ModuleKind::kMod, 4},
      {"OCTA", SmallMod("OCTA", 8), kLoadOk, engine::ModuleKind::kMod, 8},
      {"6CHN", SmallMod("6CHN", 6), kLoadOk, engine::ModuleKind::kMod, 6},
      {"16CH", SmallMod("16CH", 16), kLoadOk, engine::ModuleKind::kMod, 16},
      {"unknown signature", unknown, kLoadUnknownFormat, engine::ModuleKind::kNone, 0},
      {"short and unknown", module_writer::Bytes(500, 0x41), kLoadUnknownFormat,
       engine::ModuleKind::kNone, 0},
      {"empty file", {}, kLoadUnknownFormat, engine::ModuleKind::kNone, 0},
      {"sample data cut", truncated, kLoadCorrupted, engine::ModuleKind::kNone, 0},
      {"patterns cut", truncated_patterns, kLoadCorrupted, engine::ModuleKind::kNone, 0},
      {"small S3M", s3m, kLoadOk, engine::ModuleKind::kS3m, 8},
      {"S3M header cut", s3m_cut, kLoadCorrupted, engine::ModuleKind::kNone, 0},
      {"small XM", xm, kLoadOk, engine::ModuleKind::kXm, 4},
      {"XM pattern cut", xm_cut, kLoadCorrupted, engine::ModuleKind::kNone, 0},
  };
  for (const Case& c : cases) {
    // The name is the same for each case and its extension names no format, so the contents have
    // to decide.
    EXPECT_EQ(Load(c.bytes, "CASE.BIN"), c.result) << c.what;
    EXPECT_EQ(engine::state.song.module_kind, c.kind) << c.what;
    EXPECT_EQ(engine::state.song.declared_channels, c.channels) << c.what;
    // Some of these files are refused only after their format is recognised, so values already
    // read from the header must not stay behind in the song state.
    if (c.result != kLoadOk) {
      EXPECT_EQ(engine::state.song.module_size, 0u) << c.what;
      EXPECT_EQ(engine::state.song.instrument_count, 0) << c.what;
      EXPECT_EQ(engine::state.song.pattern_bytes, 0u) << c.what;
    }
    UnloadModule();
  }
  // A file that is absent has its own result, while an empty one that opens counts as an unknown
  // format.
  EXPECT_EQ(LoadModule("C:\\MISSING.MOD", 0, 0), kLoadCannotOpen);
}

TEST_F(LoaderTest, ReadBufferAreaMustBeFree) {
  const auto bytes = SmallMod("M.K.", 4);
  // Someone else's block over 9000h: the uploads would write into it.
  uint16_t below = 0;
  uint16_t over = 0;
  uint16_t largest = 0;
  // Sizes are in 16-byte paragraphs: 0x8800 - 0x1001 = 0x77FF, plus one paragraph for the next
  // block's DOS header, puts the second block 0x7800 above the first.
  ASSERT_EQ(DosAllocate(0x8800 - 0x1001, below, largest), kDosOk);
  ASSERT_EQ(DosAllocate(0x1000, over, largest), kDosOk);
  ASSERT_LE(over, 0x9000);
  EXPECT_EQ(Load(bytes), kLoadOutOfMemory);
  ASSERT_EQ(DosFree(over), kDosOk);
  EXPECT_EQ(Load(bytes), kLoadOk);
  // The memory held while loading is given back.
  uint16_t after = 0;
  EXPECT_EQ(DosAllocate(0x1000, after, largest), kDosOk);
  // Getting the same segment again shows that the successful load left nothing in the gap,
  // although its module is still loaded.
  EXPECT_EQ(after, over);
  DosFree(after);
  DosFree(below);
}

// Loading over a playing module first stops it: the timer interrupt is
// given back before the song it plays from is replaced.
TEST_F(LoaderTest, LoadingStopsPlayback) {
  const auto bytes = SmallMod("M.K.", 4);
  ASSERT_EQ(Load(bytes), kLoadOk);
  const InterruptHandler bios_timer = GetVector(0x08);
  StartPlaying(0xFF, 127, 0);
  // Without this check the last expectation would also pass if playback had never taken the timer
  // vector.
  ASSERT_NE(GetVector(0x08), bios_timer);
  EXPECT_EQ(Load(bytes), kLoadOk);
  EXPECT_EQ(GetVector(0x08), bios_timer);
}

// Reads from the host's disk, not through the DOS calls. Binary mode keeps the bytes unchanged,
// and a file that can't be opened gives an empty vector.
module_writer::Bytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return module_writer::Bytes(std::istreambuf_iterator<char>(stream), {});
}

// Every module of the shared corpus loads.
TEST_F(LoaderTest, CorpusModulesLoad) {
  const auto files = module_writer::CorpusModules(ORBANDEL_MODULES_DIR);
  if (files.empty()) GTEST_SKIP() << "no module corpus at " << ORBANDEL_MODULES_DIR;
  for (const auto& file : files) {
    const module_writer::Bytes bytes = ReadHostFile(file);
    ASSERT_EQ(Load(bytes, "CORPUS.MOD"), kLoadOk) << file;
    const engine::Song& song = engine::state.song;
    EXPECT_LE(song.module_size, bytes.size()) << file;
    // A loader that stopped early but still reported success would count too few bytes and fail
    // here.
    EXPECT_GT(song.module_size, bytes.size() / 2) << file;
    EXPECT_GT(song.used_channels, 0) << file;
    EXPECT_LE(song.used_channels, std::min<int>(song.declared_channels, 32)) << file;
    EXPECT_GT(song.instrument_count, 0) << file;
    EXPECT_GT(song.order_count, 0) << file;
    UnloadModule();
  }
}

// Cut and damaged copies of small corpus files load or fail with a result,
// never read or write out of bounds (run under the sanitizers).
TEST_F(LoaderTest, BrokenCopiesFailCleanly) {
  auto files = module_writer::CorpusModules(ORBANDEL_MODULES_DIR);
  // Files of exactly 60000 bytes stay. Each one left is loaded up to 16 times, from 8 cuts and 8
  // damaged copies.
  files.erase(
      std::remove_if(files.begin(), files.end(),
                     [](const auto& file) { return std::filesystem::file_size(file) > 60000; }),
      files.end());
  if (files.empty()) GTEST_SKIP() << "no module corpus at " << ORBANDEL_MODULES_DIR;
  // The fixed seed repeats the same damage on each run, as long as the corpus files and their
  // order stay the same.
  std::mt19937 random(1234);
  for (const auto& file : files) {
    const module_writer::Bytes original = ReadHostFile(file);
    std::vector<module_writer::Bytes> copies;
    // 1083 ends one byte short of a complete MOD header and 1100 lies 16 bytes into its patterns.
    // The last cut drops a single byte.
    for (size_t cut : {size_t{17}, size_t{60}, size_t{96}, size_t{337}, size_t{1083}, size_t{1100},
                       original.size() / 2, original.size() - 1}) {
      if (cut < original.size())
        copies.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    for (int round = 0; round < 8; ++round) {
      module_writer::Bytes damaged = original;
      // Damage the headers, tables and pattern data, where a loader makes its choices.
      const size_t area = std::min<size_t>(damaged.size(), 4096);
      // Hits may fall on the same byte or write the value already there, so at most 24 bytes
      // change.
      for (int hit = 0; hit < 24; ++hit) damaged[random() % area] = static_cast<uint8_t>(random());
      copies.push_back(std::move(damaged));
    }
    for (const auto& copy : copies) {
      const uint8_t result = Load(copy, "BROKEN.MOD");
      // Success is allowed because damage can land where the format still accepts it.
      // kLoadCannotOpen is not in the list, so failing to open the copy fails the test.
      EXPECT_TRUE(result == kLoadOk || result == kLoadOutOfMemory || result == kLoadUnknownFormat ||
                  result == kLoadUnknownVersion || result == kLoadCorrupted)
          << file << " result " << int{result};
      if (result != kLoadOk) {
        EXPECT_EQ(engine::state.song.module_size, 0u) << file;
      }
      // Unloading follows refused copies too, so no copy starts with the previous one's module
      // loaded.
      UnloadModule();
    }
  }
}

}  // namespace
