#pragma once
// A machine whose drive C: is a fresh host folder holding the program
// (C:\ORBANDEL.EXE), so the program's directory is C:\.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"

// An unexpected end of the program fails the test instead of ending the test binary.
struct ProgramEnded {
  uint8_t exit_code;
};
inline void ThrowProgramEnded(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

class ConfigFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("orbandel_config_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "ORBANDEL.EXE") << "";
    pc::SetExitHook(ThrowProgramEnded);
    StartMachine({});
  }
  void TearDown() override {
    pc::SetExitHook(nullptr);
    machine_.reset();
    std::filesystem::remove_all(folder_);
  }

  void StartMachine(const std::vector<std::string>& arguments) {
    machine_.reset();
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.string();
    settings.program_path = (folder_ / "ORBANDEL.EXE").string();
    settings.program_arguments = arguments;
    machine_ = std::make_unique<pc::Machine>(settings);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
  std::unique_ptr<pc::Machine> machine_;
};

// A regular expression that matches the text literally.
inline std::string Literal(std::string_view text) {
  std::string pattern;
  for (const char character : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(character) != std::string_view::npos)
      pattern += '\\';
    pattern += character;
  }
  return pattern;
}

// Inside a death test the program really ends, and its standard output goes
// to standard error, where the death test matches it.
inline void StdoutToStderr() {
  pc::SetExitHook(nullptr);
  ::dup2(2, 1);
}
