#pragma once
// The player's pieces on the headless stepped machine: drive C: and the
// program's directory on a fresh folder, the card installed at 220h on IRQ 11,
// the shell's state, links and settings as at a fresh start. Modules come
// from the module writer and play through the real engine and its timer
// interrupt as machine time passes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"
#include "platform/dos/dos.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "shell/play_loop.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/textout.h"
#include "support/xmsmem.h"
#include "tests/engine/module_writer.h"

namespace shell_test {

using module_writer::Bytes;

inline constexpr pc::MachineTime kMillisecond = pc::kNanosecondsPerMillisecond;
inline constexpr pc::MachineTime kSecond = pc::kNanosecondsPerSecond;

// A MOD of `orders` patterns (pattern i at order i) over one looped square
// wave, with a note on every channel every fourth row, so rows, notes and
// levels change as it plays.
inline module_writer::ModSong NoteMod(int orders = 2, int channels = 4) {
  module_writer::ModSong song;
  song.title = "shell test song";
  song.channels = channels;
  if (channels != 4) {
    song.signature =
        channels < 10 ? std::to_string(channels) + "CHN" : std::to_string(channels) + "CH";
  }
  module_writer::ModSample sample;
  sample.name = "square wave";
  sample.data.resize(1000);
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = (i / 50) % 2 ? 60 : -60;
  sample.loop_length_words = 500;
  song.samples.push_back(sample);
  song.song_length = static_cast<uint8_t>(orders);
  for (int order = 0; order < orders; ++order) song.orders[order] = static_cast<uint8_t>(order);
  song.patterns.assign(orders, std::vector<module_writer::ModCell>(64 * channels));
  for (int pattern = 0; pattern < orders; ++pattern) {
    for (int row = 0; row < 64; row += 4) {
      for (int channel = 0; channel < channels; ++channel) {
        song.At(pattern, row, channel) = {428, 1, 0, 0};  // C-2 of sample 1
      }
    }
  }
  return song;
}

// Runs action with host files limited to `bytes`, as a disk that fills up
// there; false when the limit could not be set or taken off again.
inline bool WithFullDiskAt(rlim_t bytes, const std::function<void()>& action) {
  struct rlimit saved {};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the test
  struct rlimit small = saved;
  small.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
  action();
  return setrlimit(RLIMIT_FSIZE, &saved) == 0;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineSettings machine_settings = pc::SteppedSettings();
    machine_settings.drives['C'] = folder_.path().string();
    machine_settings.program_path = (folder_.path() / "ORBANDEL.EXE").string();
    harness_ = std::make_unique<pc::Harness>(machine_settings);
    SetGusPort(0x220);
    SetGusIrq(11);
    SetGusDma(0);
    shell = ShellState{};
    shell_links = ShellLinks{};
    settings = Settings{};
    SetTextRows(50);
  }
  void TearDown() override {
    UnloadModule();
    SetFatalErrorHook(nullptr);
    SetMemoryShortageHook(nullptr);
    harness_.reset();
  }

  pc::Harness& harness() { return *harness_; }

  // Loads a module from drive C: and starts it as the shell does after a load.
  void StartModule(const Bytes& bytes, const std::string& name = "TEST.MOD") {
    folder_.Write(name, bytes);
    ASSERT_EQ(LoadModule("C:\\" + name, 0, 0), kLoadOk);
    StartLoadedModule();
  }
  void StartNoteMod(int orders = 2, int channels = 4) {
    StartModule(module_writer::WriteMod(NoteMod(orders, channels)));
  }

  // Machine time passes with the engine playing; no program code runs.
  void Play(pc::MachineTime duration) { harness_->Advance(duration); }

  // Host files in the program's folder (drive C:).
  std::filesystem::path HostPath(const std::string& name) const { return folder_.path() / name; }
  Bytes ReadHostFile(const std::string& name) const {
    std::ifstream stream(HostPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  void WriteHostFile(const std::string& name, const Bytes& bytes) const {
    folder_.Write(name, bytes);
  }
  bool HostFileExists(const std::string& name) const {
    return std::filesystem::exists(HostPath(name));
  }
  void MakeReadOnly(const std::string& name) const {
    std::filesystem::permissions(HostPath(name), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  }

  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Harness> harness_;
};

}  // namespace shell_test
