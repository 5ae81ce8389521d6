// WAV capture: header fields, data, and a change of the card's rate.
#include "platform/host/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the WAV writer by letting it write a file, then picking the raw bytes apart with small
// little-endian readers, so the header is tested without a second WAV parser. Each capture that is
// read back is made in an inner block, because the header sizes and data are examined after the
// writer's destructor has run. A path that can't be opened is tested through the writer's own
// state instead.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Does no bounds check, so the caller needs four bytes from offset on. The top byte is widened to
// unsigned before the shift, since a value of 0x80 or more shifted by 24 would not fit in an int.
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
    pc::host::WavWriter writer(path.string());
    ASSERT_TRUE(writer.ok());
    // Three left/right pairs make 12 bytes of data. The fifth sample, 0x1234, starts at data byte
    // 8 and shows the byte order; the sixth is the lowest 16-bit value, stored as 0x8000.
    const int16_t frames[] = {1, -1, 2, -2, 0x1234, -32768};
    writer.PushFrames(frames, 3, 38587);
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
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
  EXPECT_EQ(Le16(bytes, 44 + 8), 0x1234);
  EXPECT_EQ(Le16(bytes, 44 + 10), 0x8000);
  std::filesystem::remove(path);
}

TEST(WavWriter, LaterRatesAreResampledToTheFirst) {
  const auto path = TempPath("rates.wav");
  {
    pc::host::WavWriter writer(path.string());
    const std::vector<int16_t> silence(2000, 0);
    writer.PushFrames(silence.data(), 441, 44100);
    writer.PushFrames(silence.data(), 500,
                      22050);  // 500 frames at half the rate: about 1000 frames
    // The count is in output frames at the first rate. The tolerance of 3 leaves room for how the
    // resampler rounds at the change of rate.
    EXPECT_NEAR(static_cast<double>(writer.frames_written()), 441 + 1000, 3);
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
  std::filesystem::remove(path);
}

// A run in which the card never played still leaves a valid (empty) file.
TEST(WavWriter, ACaptureWithoutSoundIsAValidEmptyFile) {
  const auto path = TempPath("silent.wav");
  { pc::host::WavWriter writer(path.string()); }
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(Le32(bytes, 4), 36u);
  // With no frames pushed there is no first rate to take, so the header carries 44100.
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  EXPECT_EQ(Le32(bytes, 28), 44100u * 4);
  EXPECT_EQ(Le32(bytes, 40), 0u);
  std::filesystem::remove(path);
}

TEST(WavWriter, AnUnwritablePathIsReportedNotFatal) {
  pc::host::WavWriter writer("/nonexistent-folder/capture.wav");
  EXPECT_FALSE(writer.ok());
  const int16_t frames[] = {1, 1};
  // Pushing to a writer that failed to open must be harmless and must leave the frame count at
  // zero.
  writer.PushFrames(frames, 1, 44100);
  EXPECT_EQ(writer.frames_written(), 0u);
}

}  // namespace
