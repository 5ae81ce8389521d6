#include "shell/dos_shell.h"

#include <string>

#include "platform/dos/dos.h"
#include "platform/input/keyboard.h"
#include "platform/machine/host_events.h"
#include "shell/cmdline.h"
#include "shell/modes.h"
#include "support/fatal.h"
#include "support/textout.h"

namespace {

constexpr uint8_t kLightGrey = 7;

}  // namespace

const char* DosShellFailure(uint16_t error) {
  return error == kDosInsufficientMemory ? "Not enough memory to run COMMAND.COM!"
                                         : "Error executing command.com!";
}

void RunDosShell() {
  SetColourTextMode();
  SetTextAttribute(kLightGrey);
  DosWriteText("Type exit to return to Orbandel Player\r\n");
  uint8_t exit_code = 0;
  const uint16_t error = DosExec(EnvironmentValue("COMSPEC"), " /C COMMAND.COM", exit_code);
  if (error != kDosOk) {
    DosWriteText(std::string(DosShellFailure(error)) + "\r\n");
    // A key goes on; a window close too, and the play loop quits on it.
    while (!KeyAvailable() && !HostCloseRequested()) {}
    if (KeyAvailable()) ReadKey();
  }
  StartShellMode();
}
