// RunOnMachine on the headless front end: the program runs on a real-time
// machine, its exit code comes back, and its sound reaches the WAV capture.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/host.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/video/video.h"

namespace {

int ProgramThatPlaysATone() {
  // A stand-in for the card: frames pushed into the machine's sink.
  std::vector<int16_t> frames;
  for (int index = 0; index < 100; ++index) {
    frames.push_back(static_cast<int16_t>(index * 300));
    frames.push_back(static_cast<int16_t>(-index * 300));
  }
  pc::AudioSink* sink = pc::GetAudioSink();
  if (sink == nullptr) return 1;
  sink->PushFrames(frames.data(), 100, 44100);
  // Machine time passes while the program waits, as the clock thread runs it.
  WaitUntil(MachineNow() + 2 * pc::kNanosecondsPerMillisecond);
  return VideoGetMode() == 0x03 ? 42 : 2;
}

TEST(RunOnMachine, HeadlessRunsTheProgramAndCapturesItsSound) {
  const auto path = std::filesystem::temp_directory_path() / "orbandel_h3_run.wav";
  setenv("ORBANDEL_MACHINE_FRONTEND", "headless", 1);
  setenv("ORBANDEL_MACHINE_CARD", "off", 1);
  setenv("ORBANDEL_MACHINE_WAV", path.c_str(), 1);
  char name[] = "orbandel";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunOnMachine(1, argv, &ProgramThatPlaysATone), 42);
  EXPECT_FALSE(pc::Machine::Exists());
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(bytes.size(), 44u + 400u);
  EXPECT_EQ(bytes[44 + 4 * 99 + 0] | (bytes[44 + 4 * 99 + 1] << 8), 99 * 300);
  std::filesystem::remove(path);
  for (const char* name :
       {"ORBANDEL_MACHINE_FRONTEND", "ORBANDEL_MACHINE_CARD", "ORBANDEL_MACHINE_WAV"})
    unsetenv(name);
}

// Runs the tone program with its capture at path on a file system that
// lets no file grow past 300 bytes; the tone needs 444. Ends the process.
[[noreturn]] void RunWithTheCaptureCutShort(const std::filesystem::path& path) {
  setenv("ORBANDEL_MACHINE_FRONTEND", "headless", 1);
  setenv("ORBANDEL_MACHINE_CARD", "off", 1);
  setenv("ORBANDEL_MACHINE_WAV", path.c_str(), 1);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 300;
  setrlimit(RLIMIT_FSIZE, &limit);
  char name[] = "orbandel";
  char* argv[] = {name, nullptr};
  std::exit(RunOnMachine(1, argv, &ProgramThatPlaysATone));
}

// A capture the disk cannot take whole is said at the end, not left short in silence.
TEST(RunOnMachine, ACaptureThatCannotBeWrittenWholeIsReported) {
  const auto path = std::filesystem::temp_directory_path() / "orbandel_h7_short.wav";
  EXPECT_EXIT(
      RunWithTheCaptureCutShort(path), ::testing::ExitedWithCode(42),
      "Orbandel machine: the WAV capture " + path.string() + " is incomplete \\(File too large\\)");
  std::filesystem::remove(path);
}

}  // namespace
