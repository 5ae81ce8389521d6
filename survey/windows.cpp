/*
 * Asks the Windows host for its version, the window title and long names through DOS and multiplex
 * calls. DetectWindows stores one answer in detected, and Windows() hands out that copy; before
 * the detection it says that Windows is not running.
 */
#include "survey/windows.h"

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"
#include "support/format.h"

namespace {

constexpr uint16_t kWindows95 = 0x0400;
constexpr uint16_t kBeyondWindows95 = 0x0600;
constexpr size_t kTitleLength = 128;

WindowsInfo detected;

// BX is cleared first, so a call that nobody answers leaves version 0.
MultiplexRegisters AskVersion() {
  MultiplexRegisters registers;
  registers.ax = 0x160A;
  registers.bx = 0;
  CallMultiplex(registers);
  return registers;
}

}  // namespace

uint16_t WindowsVersion() { return AskVersion().bx; }

uint16_t WindowsVersionStrict() {
  const MultiplexRegisters registers = AskVersion();
  return registers.ax == 0 ? registers.bx : 0;
}

WindowsInfo WindowsFromVersion(uint16_t version) {
  WindowsInfo info;
  info.version = version;
  if (version == 0) return info;
  info.running = true;
  // Tested from the highest version down: 0x0600 and up is later, 0x0400 to 0x05FF counts as
  // Windows 95, and 0x030B becomes "Windows 3.11".
  if (version >= kBeyondWindows95) {
    info.kind = WindowsKind::kLater;
    info.name = "Future Windows Version";
  } else if (version >= kWindows95) {
    info.kind = WindowsKind::kWindows95;
    info.name = "Windows 95";
  } else {
    info.kind = WindowsKind::kWindows3;
    info.name = "Windows " + Decimal(version >> 8) + "." + Decimal(version & 0xFF);
  }
  return info;
}

void DetectWindows() { detected = WindowsFromVersion(WindowsVersion()); }

const WindowsInfo& Windows() { return detected; }

// The title goes to the host through a NUL-terminated buffer, so it ends at
// its first NUL.
void SetHostTitle(std::string_view title) {
  // Without a NUL, find gives npos, the largest value, and the minimum is then the 128 characters.
  title = title.substr(0, std::min(title.find('\0'), kTitleLength));
  MultiplexSetTitle(title);
}

std::string LongName(std::string_view short_path) {
  std::string long_path;
  if (DosGetLongName(short_path, long_path) != kDosOk) return {};
  const size_t backslash = long_path.rfind('\\');
  return backslash == std::string::npos ? long_path : long_path.substr(backslash + 1);
}
