#pragma once
// The tests of the bar, line, curve and highline modes: the shell's headless
// machine with a graphics font, a module written by the module writer
// playing through the real engine, and helpers that step machine time
// between a mode's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/display/header_band_fixture.h"
#include "tests/engine/module_writer.h"

namespace bar_line_test {

using module_writer::Bytes;
using shell_test::kMillisecond;
using shell_test::kSecond;

// A square wave of 1000 bytes, looped, under the given name.
inline module_writer::ModSample SquareSample(const std::string& name) {
  module_writer::ModSample sample;
  sample.name = name;
  sample.data.resize(1000);
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = (i / 50) % 2 ? 60 : -60;
  sample.loop_length_words = 500;
  return sample;
}

// An S3M of `channels` channels with one square-wave sample and no notes;
// a test puts the notes it needs into pattern 0.
inline module_writer::S3mSong QuietS3m(int channels) {
  module_writer::S3mSong song;
  for (int i = 0; i < 32; ++i) {
    song.channel_settings[static_cast<size_t>(i)] = i < channels ? static_cast<uint8_t>(i) : 255;
  }
  module_writer::S3mSample sample;
  sample.name = "square wave";
  sample.data.resize(1000);
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = (i / 50) % 2 ? 0xC0 : 0x40;
  sample.flags = 1;
  sample.loop_end = 1000;
  song.samples.push_back(sample);
  return song;
}

class ModeTest : public header_band_test::GraphicsScreenTest {
 protected:
  // Loads the module from drive C: and starts the engine as a module start does.
  void Play(const Bytes& bytes, const std::string& name = "TEST.MOD") {
    WriteHostFile(name, bytes);
    ASSERT_EQ(LoadModule("C:\\" + name, 0, 0), kLoadOk);
    StartPlaying(0xFF, 127, 1);
  }
  using ShellTest::Play;

  // Machine time passes, a millisecond at a time, until the engine's row changes.
  void PlayToNextRow() {
    const uint8_t row = GetRow();
    for (int ms = 0; ms < 2000 && GetRow() == row; ++ms) Play(kMillisecond);
  }

  // Every pixel of the screen (rows top first), as video memory holds it.
  std::vector<uint8_t> ScreenPixels() const {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t{XRes()} * YRes());
    for (int y = 0; y < YRes(); ++y) {
      for (int x = 0; x < XRes(); ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  }
};

}  // namespace bar_line_test
