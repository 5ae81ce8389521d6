#pragma once
// Machine scripts: a text file that drives the machine as a user would, one
// command a line, run on the machine's clock while the program runs as usual.
//
//   wait SECONDS     machine time passes (a decimal number, e.g. 2 or 0.5)
//   key NAME         a key pressed and released (input/typed_keys.h names them:
//                    Enter, Escape, F1, Up, PgDn, Alt+E, Ctrl+Enter, a, ( ...)
//   type TEXT        the rest of the line, typed key by key
//   screen FILE.png  the picture as shown, as a PNG file
//   text FILE.txt    the text screen as UTF-8 lines (text modes only)
//   # comment        blank lines and comments are skipped
//
// Each key goes in once the program has taken the previous one; the next
// command runs when it has gone in. Host paths are taken from the current
// folder. At the end of the script the machine asks the program to end, as
// closing its window does; a program that is still running ten seconds of
// machine time later is ended.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/host_input.h"
#include "platform/input/typed_keys.h"
#include "platform/machine/clock.h"

namespace pc {

class Machine;

struct ScriptCommand {
  enum class Kind : uint8_t { kWait, kKey, kType, kScreen, kText };
  Kind kind = Kind::kWait;
  MachineTime duration = 0;  // kWait
  HostKey key = HostKey::kNone;
  uint8_t modifiers = 0;
  std::string argument;  // kType: the text; kScreen and kText: the host path
  int line = 0;          // from 1
};

// False with "line N: what is wrong" in error.
bool ParseMachineScript(std::string_view source, std::vector<ScriptCommand>& commands,
                        std::string& error);
bool ReadMachineScript(const std::string& path, std::vector<ScriptCommand>& commands,
                       std::string& error);

// Machine time after the script's end by which the program must have ended.
constexpr MachineTime kScriptEndGrace = 10 * kNanosecondsPerSecond;

class MachineScript : private ClockClient {
 public:
  MachineScript(Machine& machine, std::vector<ScriptCommand> commands);
  ~MachineScript() override;
  MachineScript(const MachineScript&) = delete;
  MachineScript& operator=(const MachineScript&) = delete;

  // Runs the first command now (the caller holds the processor).
  void Start();
  // Every command has run and the program was asked to end.
  bool finished() const { return finished_; }

 private:
  void OnClockEvent(uint32_t tag) override;
  // Runs commands until one has to wait; schedules the next event.
  void Continue();
  void Run(const ScriptCommand& command);
  [[noreturn]] void EndProgram();

  Machine& machine_;
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  TypedKeys typed_;
  bool finished_ = false;
};

}  // namespace pc
