#include "support/fatal.h"

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "support/textout.h"

namespace {

// BIOS data area fields the video BIOS keeps.
constexpr uint32_t kBiosColumns = 0x44A;
constexpr uint32_t kBiosCursorColumn = 0x450;
constexpr uint32_t kBiosCursorRow = 0x451;
constexpr uint8_t kLightGrey = 7;

FatalErrorHook fatal_error_hook = nullptr;

uint16_t BiosWord(uint32_t address) {
  return static_cast<uint16_t>(*PhysicalPtr(address) | (*PhysicalPtr(address + 1) << 8));
}

// A screen left in a graphics mode gets the colour text mode back.
void EnsureTextMode() {
  const uint8_t mode = VideoGetMode();
  if (mode != 3 && mode != 7) SetColourTextMode();
}

// Blanks the cells from the cursor to the end of its row, as the BIOS sees it.
void ClearToEndOfLine() {
  const uint16_t columns = BiosWord(kBiosColumns);
  const uint8_t column = *PhysicalPtr(kBiosCursorColumn);
  const uint8_t row = *PhysicalPtr(kBiosCursorRow);
  if (column >= columns) return;
  FastWriteAt(static_cast<uint16_t>(column + 1), static_cast<uint16_t>(row + 1),
              std::string(columns - column, ' '));
}

}  // namespace

void SetColourTextMode() { VideoSetMode(3); }

void SetFatalErrorHook(FatalErrorHook hook) { fatal_error_hook = hook; }

void FatalError(std::string_view message) {
  // Taken off first: a fatal error inside the hook must not run it again.
  if (const FatalErrorHook hook = fatal_error_hook) {
    fatal_error_hook = nullptr;
    hook();
  }
  EnsureTextMode();
  if (*PhysicalPtr(kBiosCursorColumn) != 0) DosWriteText("\r\n");
  SetTextAttribute(kLightGrey);
  DosWriteText(message);
  ClearToEndOfLine();
  DosWriteText("\r\n");
  DosExit(0);
}
