// WAV capture: header fields, data, and a change of the card's rate.
#include "platform/audio/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test drives a pc::WavWriter through Open, PushFrames and sometimes Close, mostly against a
// file in the temp directory. The file is then read back whole and its header fields and samples
// are checked at fixed byte offsets, the data starting at byte 44. The writer sits in an inner
// block wherever the file is read back, so that its destructor has run before ReadFile looks; two
// tests rely on that alone and never call Close.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The bytes are combined lowest first, so 44 AC 00 00 (hex) gives 0xAC44 = 44100. The top byte is
// widened to uint32_t before its shift because as an int a value of 0x80 or more would reach the
// sign bit. Indexing is unchecked, so four bytes must exist from the offset on.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (uint32_t{bytes[offset + 3]} << 24);
}

uint16_t Le16(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::filesystem::path TempPath(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("orbandel_h3_") + name);
}

TEST(WavWriter, WritesSixteenBitStereoAtTheFirstRate) {
  const auto path = TempPath("capture.wav");
  {
    pc::WavWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
    const int16_t frames[] = {1, -1, 2, -2, 0x1234, -32768};
    // The count is in frames, not samples: 3 frames of two 16-bit samples make the 12 data bytes
    // expected below.
    writer.PushFrames(frames, 3, 38587);
    EXPECT_TRUE(writer.Close());
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8-byte chunk header: 56 bytes in the file less 8 is 48.
  EXPECT_EQ(Le32(bytes, 4), 36u + 12u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le16(bytes, 20), 1);       // PCM
  EXPECT_EQ(Le16(bytes, 22), 2);       // stereo
  EXPECT_EQ(Le32(bytes, 24), 38587u);  // the card's own rate
  EXPECT_EQ(Le32(bytes, 28), 38587u * 4);
  EXPECT_EQ(Le16(bytes, 32), 4);
  EXPECT_EQ(Le16(bytes, 34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(Le32(bytes, 40), 12u);
  // Sample 4 lies 8 bytes into the data. Its two bytes differ, so swapped byte order would show as
  // 0x3412.
  EXPECT_EQ(Le16(bytes, 44 + 8), 0x1234);
  EXPECT_EQ(Le16(bytes, 44 + 10), 0x8000);
  std::filesystem::remove(path);
}

TEST(WavWriter, LaterRatesAreResampledToTheFirst) {
  const auto path = TempPath("rates.wav");
  {
    pc::WavWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
    const std::vector<int16_t> silence(2000, 0);
    writer.PushFrames(silence.data(), 441, 44100);
    // 500 frames at half the rate: about 1000 frames.
    writer.PushFrames(silence.data(), 500, 22050);
    // Frames are counted at the file's rate, after resampling. The margin of 3 leaves room for
    // what the resampler does at the ends of the stream.
    EXPECT_NEAR(static_cast<double>(writer.frames()), 441 + 1000, 3);
    EXPECT_EQ(writer.rate_hz(), 44100u);
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  // The exact length is not fixed here, so the header is held against the file's real size
  // instead.
  EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
  std::filesystem::remove(path);
}

// A run in which the card never played still leaves a valid (empty) file.
TEST(WavWriter, ACaptureWithoutSoundIsAValidEmptyFile) {
  const auto path = TempPath("silent.wav");
  {
    pc::WavWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(Le32(bytes, 4), 36u);
  // With no push there is no first rate to take, and the header falls back to 44100.
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  EXPECT_EQ(Le32(bytes, 28), 44100u * 4);
  EXPECT_EQ(Le32(bytes, 40), 0u);
  std::filesystem::remove(path);
}

TEST(WavWriter, AnUnwritablePathIsReportedNotFatal) {
  pc::WavWriter writer;
  EXPECT_FALSE(writer.Open("/nonexistent-folder/capture.wav"));
  EXPECT_EQ(writer.error(), "No such file or directory");
  const int16_t frames[] = {1, 1};
  // Pushing after a failed Open must be harmless and count nothing, and Close still reports the
  // failure.
  writer.PushFrames(frames, 1, 44100);
  EXPECT_EQ(writer.frames(), 0u);
  EXPECT_FALSE(writer.Close());
}

// While a file may not grow past a size, writes beyond it fail (EFBIG).
class FileSizeLimit {
 public:
  // Ignoring SIGXFSZ comes before lowering the limit, since by default that signal ends the
  // process instead of letting the write fail. Only the soft limit changes; the hard one stays, so
  // the destructor may raise it again. Both settings hold for the whole process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Undone in reverse: the limit is lifted while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

// A capture that runs out of room stops there and says why; its header
// counts what the file holds, so the short file still plays.
TEST(WavWriter, AFailedWriteIsReportedAndTheFileStaysValid) {
  const auto path = TempPath("full.wav");
  // 200000 frames are 800000 bytes, eight times the limit set below.
  const std::vector<int16_t> tone(2 * 200000, 1000);
  {
    pc::WavWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
    // Set only after Open, and still in force during Close. Rewriting the header then works
    // because it lies within the first 100000 bytes and does not grow the file.
    const FileSizeLimit limit(100000);
    writer.PushFrames(tone.data(), 200000, 44100);
    writer.PushFrames(tone.data(), 10, 44100);
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.error(), "File too large");
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 100000u);
  EXPECT_EQ(Le32(bytes, 4), 100000u - 8);
  // 99956 data bytes are exactly 24989 frames of 4 bytes, so the cut falls between frames.
  EXPECT_EQ(Le32(bytes, 40), 100000u - 44);
  std::filesystem::remove(path);
}

// The renderer stops the file at a number of frames, in the middle of a push.
TEST(WavWriter, KeepsNoMoreThanTheFrameLimit) {
  const auto path = TempPath("limit.wav");
  {
    pc::WavWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
    writer.SetFrameLimit(5);
    const int16_t frames[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Of the three pushes of 4 frames, the first is kept whole, the second gives one frame and the
    // third none. Reaching the limit is no error, so Close still succeeds.
    writer.PushFrames(frames, 4, 44100);
    writer.PushFrames(frames, 4, 44100);
    writer.PushFrames(frames, 4, 44100);
    EXPECT_EQ(writer.frames(), 5u);
    EXPECT_TRUE(writer.Close());
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 5 * 4);
  EXPECT_EQ(Le32(bytes, 40), 20u);
  EXPECT_EQ(Le16(bytes, 44 + 16), 1);  // the fifth frame is the second push's first
  EXPECT_EQ(Le16(bytes, 44 + 18), 2);
  std::filesystem::remove(path);
}

TEST(WavWriter, AnEmptyPathCountsFramesWithoutAFile) {
  pc::WavWriter writer;
  ASSERT_TRUE(writer.Open(""));
  const int16_t frames[] = {1, 2, 3, 4, 5, 6};
  writer.PushFrames(frames, 3, 38587);
  writer.PushFrames(frames, 3, 38587);
  EXPECT_EQ(writer.frames(), 6u);
  EXPECT_EQ(writer.rate_hz(), 38587u);
  EXPECT_TRUE(writer.Close());
}

}  // namespace
