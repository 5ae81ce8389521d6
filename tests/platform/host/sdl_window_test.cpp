// The window front end on SDL's dummy video and audio drivers: what it says
// when a screen cannot be shown and when sound was dropped on its way out.
#include "platform/host/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/machine/machine_settings.h"

namespace {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    window_ = pc::host::SdlWindow::Open(pc::MachineSettings{}, true, error);
    ASSERT_NE(window_, nullptr) << error;
  }
  void TearDown() override {
    window_.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }

  std::unique_ptr<pc::host::SdlWindow> window_;
};

pc::VideoFrame Frame(uint16_t width, uint16_t height) {
  pc::VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t{width} * height, 0x123456);
  return frame;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// SDL makes no texture without pixels: such a screen is said once, however
// often it comes, and the next screen that can be shown is shown.
TEST_F(SdlWindowTest, AScreenThatCannotBeShownIsSaidOnce) {
  ::testing::internal::CaptureStderr();
  window_->Show(Frame(720, 400));
  window_->Show(Frame(720, 0));
  window_->Show(Frame(720, 0));
  window_->Show(Frame(640, 480));
  window_->Show(Frame(720, 0));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(said, "Orbandel machine: cannot show the 720x0 screen ("), 1u) << said;
  EXPECT_EQ(Count(said, "Orbandel machine:"), 1u) << said;
}

// Three seconds pushed at once into a ring that holds one: at least two
// seconds never reach the device, and the window says how much.
TEST_F(SdlWindowTest, DroppedSoundIsSaidWithItsAmount) {
  if (!window_->audio_open()) GTEST_SKIP() << "no dummy audio device";
  ::testing::internal::CaptureStderr();
  window_->ReportDroppedSound();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const std::vector<int16_t> sound(2 * 3 * 44100, 100);
  window_->audio_sink()->PushFrames(sound.data(), 3 * 44100, 44100);
  ::testing::internal::CaptureStderr();
  window_->ReportDroppedSound();
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(said, match,
                       std::regex("Orbandel machine: ([0-9]+\\.[0-9]{2}) s of sound \\([0-9]+ "
                                  "frames\\) never reached the audio device\n")))
      << said;
  EXPECT_GE(std::stod(match[1]), 2.0);
  EXPECT_LE(std::stod(match[1]), 3.0);
}

}  // namespace
