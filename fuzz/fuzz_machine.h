#pragma once
// What every fuzz target shares: a folder of this process as drive C: and
// the program's directory (C:\ORBANDEL.EXE), a fresh headless stepped machine
// for each input, program code run so that a fatal stop (the program's
// answer to a file it refuses) ends only that code, and a check that the code
// gave back every DOS file handle and all the memory it took.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"

namespace fuzz {

using Input = std::span<const uint8_t>;

// The folder behind drive C:, made once per process and removed at its end.
const std::filesystem::path& Folder();
// Writes the bytes as a host file of the folder (an 8.3 upper-case name).
void WriteFile(std::string_view name, Input bytes);
void RemoveFile(std::string_view name);
// The bytes of a host file of the folder (none when it is missing).
std::vector<uint8_t> ReadFile(std::string_view name);
// Reports a fault of the program the sanitizers cannot see, and aborts.
[[noreturn]] void Finding(std::string_view what);

// The settings of every fuzz machine: headless, stepped, drive C: on the
// folder, the card at 220h, IRQ 11, DMA 1, no IDE disk, DOS country defaults.
pc::MachineSettings FuzzSettings();

// Open DOS file handles and free conventional and extended memory.
struct Resources {
  int open_files = 0;
  uint32_t free_conventional_bytes = 0;
  uint16_t free_xms_kib = 0;
  bool operator==(const Resources&) const = default;
};
Resources CurrentResources();

// A machine for one input. Its destructor aborts (a finding for the fuzzer)
// when the resources differ from those it started with, so every target
// must close what it opened before the machine goes.
class FuzzMachine {
 public:
  explicit FuzzMachine(const pc::MachineSettings& settings = FuzzSettings());
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  pc::Machine& machine() { return *machine_; }
  // What the program has taken so far it keeps for its whole run: the check
  // at the end starts from here.
  void KeepForTheRun() { start_ = CurrentResources(); }
  // Lets machine time pass in slices of at most a millisecond, as the module
  // renderer does, calling between(), when given, after each slice.
  void Advance(pc::MachineTime duration, const std::function<void()>& between = {});

 private:
  std::unique_ptr<pc::Machine> machine_;
  Resources start_;
};

// Runs program code; false when it ended the program (DosExit, FatalError).
bool RunProgram(const std::function<void()>& code);

// A DOS file opened for reading, closed again however the code using it ends.
class DosFile {
 public:
  explicit DosFile(std::string_view path);
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  bool is_open() const { return open_; }
  uint16_t handle() const { return handle_; }

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
};

// The graphics desktop started as the program starts it, in 640x480, over a
// DESIGN.PAK made from the tests' pictures; a desktop that does not start is
// a finding.
void StartDesktop();
// Runs program code on the desktop: when the code ended the program (which
// leaves a text mode), 640x480 is set again for the next.
void RunOnDesktop(const std::function<void()>& code);
// Closes the packs the graphics units keep open (DESIGN.PAK, ORBANDEL.PAK, the style pack).
void CloseGraphicsPacks();

}  // namespace fuzz
