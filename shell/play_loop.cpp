/*
 * Drives playing one pass at a time and turns the outcome of a pass into the reason the loop ends.
 * Within a pass the mode's update may post a key into the shell's injected fields, and the key
 * step at the end takes it ahead of the keyboard. Stepping through the selector's list only
 * records a chosen file in the shell; kStartChosen tells the caller to start it. Starting and
 * stopping a module are paired through ModulePlaying.
 */
#include "shell/play_loop.h"

#include <string>

#include "config/settings.h"
#include "display/norm.h"
#include "engine/engine.h"
#include "platform/dos/multiplex.h"
#include "platform/input/keyboard.h"
#include "platform/machine/host_events.h"
#include "shell/modes.h"
#include "shell/shell.h"
#include "shell/statistics.h"
#include "shell/vga_palette.h"
#include "support/format.h"

namespace {

constexpr uint8_t kAutomaticAmplification = 0xFF;
constexpr uint8_t kFileEntry = 1;

// The selector's list as the links give it; false when there is none.
bool SelectorListLinked() {
  return shell_links.entry_count != nullptr && shell_links.current_entry != nullptr &&
         shell_links.set_current_entry != nullptr && shell_links.entry_kind != nullptr;
}

bool ChooseEntry(uint16_t index) {
  std::string name;
  if (shell_links.entry_kind(index, name) != kFileEntry) return false;
  shell.chosen_file = name;
  return true;
}

// Moves the current entry to index; a file there becomes the chosen file,
// anything else puts the index back.
bool StepTo(uint16_t index, uint16_t back) {
  shell_links.set_current_entry(index);
  if (ChooseEntry(index)) return true;
  shell_links.set_current_entry(back);
  return false;
}

// Counts changes of row, not passes, so the time left follows the song's speed and stands still
// while the row does. The caller updates last_seen_row only after this call, since the comparison
// needs the row of the pass before.
void CountDownArmedQuit(uint8_t row) {
  if (!shell.QuitArmed || row == shell.last_seen_row) return;
  if (--shell.QuitArmCountdown != 0) return;
  shell.QuitArmed = false;
  DisarmShellMode();
  WriteVgaPalette(shell.armed_palette);
}

// The key of this pass: posted by the mode or typed. A normal key comes in
// capitals; an extended key as code 0 with its scan code.
void TakeKey(uint8_t& code, uint8_t& scan_code) {
  uint16_t typed = 0;
  bool from_keyboard = false;
  if (shell.InjectedKey != kNoInjectedKey) {
    code = shell.InjectedKey;
  } else {
    typed = ReadKey();
    from_keyboard = true;
    code = static_cast<uint8_t>(typed & 0xFF);
  }
  if (code != 0) {
    code = UpperChar(code);
    return;
  }
  if (shell.InjectedScanCode != kNoInjectedKey) {
    scan_code = shell.InjectedScanCode;
  } else {
    // One ReadKey word holds both halves: 0x3B00 gives code 0 and scan code 0x3B. The keyboard is
    // read again only when a 0 was injected without a scan code.
    scan_code = static_cast<uint8_t>((from_keyboard ? typed : ReadKey()) >> 8);
  }
}

}  // namespace

KeyOutcome PlayLoopPass() {
  const uint8_t row = GetRow();
  CountDownArmedQuit(row);
  shell.last_seen_row = row;
  // Both fields are cleared before the mode's update, which may fill them; a key left from the
  // last pass would otherwise be handled twice.
  shell.InjectedKey = kNoInjectedKey;
  shell.InjectedScanCode = kNoInjectedKey;
  UpdateShellMode();
  if (!settings.loop && GetLoopCount() != 0) {
    if (StepToNextModule()) return KeyOutcome::kStartChosen;
    StopPlaying();
    ShowProgramTitle();
  }
  // Closing the host window quits as the second Escape does.
  if (HostCloseRequested()) return KeyOutcome::kQuit;
  return HandleWaitingKey();
}

KeyOutcome HandleWaitingKey() {
  if (shell.InjectedKey == kNoInjectedKey && !KeyAvailable()) return KeyOutcome::kContinue;
  uint8_t code = 0;
  uint8_t scan_code = 0;
  TakeKey(code, scan_code);
  return HandlePlayKey(code, scan_code);
}

PlayLoopEnd PlayLoop() {
  for (;;) {
    switch (PlayLoopPass()) {
      case KeyOutcome::kContinue: break;
      case KeyOutcome::kLeaveToSelector: return PlayLoopEnd::kToSelector;
      case KeyOutcome::kStartChosen: return PlayLoopEnd::kStartChosen;
      case KeyOutcome::kQuit: return PlayLoopEnd::kQuit;
    }
  }
}

void StartLoadedModule() {
  if (shell_links.module_loaded != nullptr) shell_links.module_loaded();
  SetNormChannelRows(GetChannelCount());
  // Only DECK with DeckKeepScreen set skips the mode start. The flag is cleared next, so it serves
  // a single load.
  if (shell.DisplayMode != DECK || !shell.DeckKeepScreen) StartShellMode();
  shell.DeckKeepScreen = false;
  shell.CurrentChannel = 0;
  StartPlaying(kAutomaticAmplification, shell.stereo_separation, settings.gus_timer ? 1 : 0);
  shell.ModulePlaying = true;
  ShowModuleTitle();
  SetGlobalVolume(shell.remembered_volume);
}

void StopModuleWithStatistics() {
  if (!shell.ModulePlaying) return;
  // The seconds are read before the unload, while the engine still has the module. ModulePlaying
  // then goes false, so a second call counts nothing.
  AddPlayingTime(GetPlayingSeconds());
  CountPlayed();
  UnloadModule();
  shell.ModulePlaying = false;
  ShowProgramTitle();
}

void ShowModuleTitle() {
  std::string name;
  GetSongName(name);
  MultiplexSetTitle(Trim(name) + " (" + std::string(ProgramTitle) + ")");
}

void ShowProgramTitle() { MultiplexSetTitle(ProgramTitle); }

bool StepToNextModule() {
  if (!SelectorListLinked()) return false;
  const uint16_t index = shell_links.current_entry();
  // Entries count from 1: of 12 entries, index 11 steps to 12, and index 12 has no next one.
  if (index >= shell_links.entry_count()) return false;
  return StepTo(static_cast<uint16_t>(index + 1), index);
}

bool StepToPreviousModule() {
  if (!SelectorListLinked()) return false;
  const uint16_t index = shell_links.current_entry();
  if (index < 2) return false;
  return StepTo(static_cast<uint16_t>(index - 1), index);
}
