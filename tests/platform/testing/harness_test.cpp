// The harness: keys in, exits caught, the screen read back.
#include "platform/testing/harness.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/input/keyboard.h"
#include "platform/machine/memory.h"
#include "platform/video/png_file.h"
#include "platform/video/video.h"
#include "platform/video/video_frame.h"

namespace {

// A tiny program: echoes typed keys to the console until Escape, then exits
// with the number of keys it read.
int EchoUntilEscape() {
  int keys = 0;
  for (;;) {
    if (!KeyAvailable()) continue;
    const uint16_t key = ReadKey();
    // Counted before the Escape test, so the exit code includes the Escape itself.
    ++keys;
    // DosExit does not come back here; this is the only way out of the loop.
    if ((key & 0xFF) == 27) DosExit(static_cast<uint8_t>(keys));
    // A zero low byte means a key without a character, shown by its scan code in decimal:
    // Ctrl+Home has 77h and prints <119>.
    if ((key & 0xFF) == 0) {
      ConsoleWrite("<" + std::to_string(key >> 8) + ">");
    } else {
      ConsoleWrite(std::string(1, static_cast<char>(key & 0xFF)));
    }
  }
}

TEST(Harness, TypedKeysReachTheProgramAndExitIsCaught) {
  pc::Harness harness;
  harness.TypeText("Hi!\r");
  harness.TypeKey(pc::HostKey::kHome, pc::kHostCtrl);
  harness.TypeKey(pc::HostKey::kEscape);
  const pc::Harness::Result result = harness.Run(EchoUntilEscape);
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  // Four characters, with the carriage return as one of them, then Ctrl+Home and Escape.
  EXPECT_EQ(result.exit_code, 6);
  EXPECT_EQ(harness.ConsoleOutput(), "Hi!\r<119>");
  EXPECT_EQ(harness.KeysWaiting(), 0u);
}

TEST(Harness, TimeLimitStopsAProgramThatWaitsForever) {
  pc::Harness harness;
  harness.SetTimeLimit(2 * pc::kNanosecondsPerSecond);
  // No key is queued, so ReadKey can never return and only the limit ends the run.
  const pc::Harness::Result result = harness.Run([] { return static_cast<int>(ReadKey()); });
  EXPECT_EQ(result.end, pc::Harness::End::kTimedOut);
  EXPECT_GE(result.time, 2 * pc::kNanosecondsPerSecond);
  // The stop may come a little after the limit, but by less than 10 ms.
  EXPECT_LT(result.time, 2 * pc::kNanosecondsPerSecond + 10 * pc::kNanosecondsPerMillisecond);
}

TEST(Harness, KeysAtMachineTimes) {
  pc::Harness harness;
  harness.TypeKeyAt(500 * pc::kNanosecondsPerMillisecond, pc::HostKey::kX);
  const pc::Harness::Result result = harness.Run([] {
    ReadKey();
    return 0;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kReturned);
  // The read must wait for the key's time and then return within 2 ms of it.
  EXPECT_GE(result.time, 500 * pc::kNanosecondsPerMillisecond);
  EXPECT_LT(result.time, 502 * pc::kNanosecondsPerMillisecond);
}

TEST(Harness, ReadsTheTextScreenAndSavesAScreenshot) {
  pc::Harness harness;
  harness.Run([] {
    VideoSetMode(3);
    ConsoleSetAttribute(0x1F);
    ConsoleWrite("first\r\nsecond");
    return 0;
  });
  EXPECT_EQ(harness.TextRow(0), "first");
  EXPECT_EQ(harness.TextRow(1), "second");
  EXPECT_EQ(harness.TextAttribute(1, 0), 0x1F);
  // Rows lose their trailing blanks and end in a newline: 5 + 1 + 6 + 1 makes 13 characters.
  EXPECT_EQ(harness.TextScreen().substr(0, 13), "first\nsecond\n");

  const std::string path =
      (std::filesystem::temp_directory_path() / "orbandel_harness_shot.png").string();
  ASSERT_TRUE(harness.SaveScreenshot(path));
  // Read it back: the size of an 80x25 text screen in 9x16 cells.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 400u);
  // Only the header was read, so the image still holds its reader and the open file; this releases
  // both before the file is removed.
  png_image_free(&image);
  std::remove(path.c_str());
  // The folder does not exist, so the save must report failure.
  EXPECT_FALSE(pc::SavePng("/nonexistent-folder/x.png", harness.Frame()));
}

TEST(Harness, ReadsTheFramebufferAndPalette) {
  pc::Harness harness;
  harness.Run([] {
    VideoSetMode(0x13);
    // DAC components have six bits, 0 to 63, so 63 is full red.
    VideoSetDacRegister(5, 63, 32, 1);
    *FarPtr(0xA000, 320 * 10 + 7) = 5;
    return 0;
  });
  // Mode 13h has one byte per pixel and 320 per row, so this is column 7 of row 10, offset 3207.
  EXPECT_EQ(harness.VideoMemory()[320 * 10 + 7], 5);
  uint8_t red = 0, green = 0, blue = 0;
  harness.Palette(5, red, green, blue);
  EXPECT_EQ(red, 63);
  EXPECT_EQ(green, 32);
  EXPECT_EQ(blue, 1);
  const pc::VideoFrame frame = harness.Frame();
  ASSERT_EQ(frame.width, 320);
  // The shift leaves red and whatever lies above it, so the top byte must be zero as well.
  EXPECT_EQ(frame.pixels[320 * 10 + 7] >> 16, 0xFFu);  // full red from DAC value 63
  EXPECT_NE(frame.pixels[320 * 10 + 7], frame.pixels[0]);
}

}  // namespace
