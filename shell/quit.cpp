/*
 * Ends the program behind a closing screen read from two packs. QuitProgram settles the module
 * and, if asked, the selector, then hands over to ExitScreen, which resets the display and leaves
 * through DosExit. A pack item that cannot be read in full is skipped, and the exit goes on
 * without it.
 */
#include "shell/quit.h"

#include <array>
#include <cstring>
#include <span>

#include "engine/engine.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"
#include "platform/machine/host_events.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "selector/module_selector.h"
#include "shell/play_loop.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/textout.h"

namespace {

constexpr int32_t kExitFontItem = 1;     // DESIGN.PAK: 256 characters of 16 rows
constexpr int32_t kExitScreenItem = 18;  // ORBANDEL.PAK: 80x25 characters and attributes
constexpr uint32_t kFontBytes = 4096;
constexpr uint32_t kScreenBytes = 4000;
constexpr uint8_t kGlyphRows = 16;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kCursorRow = 23;

// The item's first bytes.size() bytes; false when the pack is not open or
// the item is shorter.
bool ReadPackItem(TPack& pack, int32_t item, std::span<uint8_t> bytes) {
  // Items count from 1. The byte count is compared after the read as well, because DOS reports
  // success even when a file ends early.
  if (!pack.is_open || item < 1 || item > pack.ItemCount ||
      static_cast<uint32_t>(pack.ItemSize[item]) < bytes.size()) {
    return false;
  }
  pack.Seekto(item);
  uint32_t read = 0;
  return DosRead(pack.PackFile, bytes.data(), static_cast<uint32_t>(bytes.size()), read) ==
             kDosOk &&
         read == bytes.size();
}

}  // namespace

void QuitProgram(SelectorOnQuit selector) {
  StopModuleWithStatistics();
  // StopModuleWithStatistics returns early when ModulePlaying is false, so this call covers a
  // module that was never started.
  UnloadModule();
  if (selector == SelectorOnQuit::kClose) CloseModuleSelector();
  ExitScreen();
}

void ExitScreen() {
  HideCursor();
  // The mode set comes before the font and the screen, as it reloads the BIOS font and clears the
  // text.
  SetColourTextMode();
  SetTextAttribute(kLightGrey);
  std::array<uint8_t, kFontBytes> font{};
  if (ReadPackItem(DesignPack, kExitFontItem, font)) {
    VideoLoadCharacterSet(font, kGlyphRows, 0, 256, 0);
  }
  std::array<uint8_t, kScreenBytes> screen{};
  if (ReadPackItem(OrbandelPack, kExitScreenItem, screen)) {
    std::memcpy(FarPtr(0xB800, 0), screen.data(), screen.size());
  }
  VideoSetCursorPosition(0, kCursorRow - 1, 0);
  DosExit(0);
}

void QuitIfHostClosed(SelectorOnQuit selector) {
  if (HostCloseRequested()) QuitProgram(selector);
}
