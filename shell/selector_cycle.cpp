#include "shell/selector_cycle.h"

#include <string>
#include <string_view>

#include "config/settings.h"
#include "engine/engine.h"
#include "info/authors.h"
#include "info/directory_info.h"
#include "info/module_info.h"
#include "info/program_info.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/host_events.h"
#include "selector/batch_add.h"
#include "selector/list_screen.h"
#include "selector/module_selector.h"
#include "selector/probe.h"
#include "selector/viewer.h"
#include "shell/modes.h"
#include "shell/play_loop.h"
#include "shell/program.h"
#include "shell/quit.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/messagepage.h"
#include "support/textout.h"
#include "survey/survey_screen.h"

namespace {

constexpr uint8_t kLoadingRow = 50;
constexpr std::string_view kLoadingLine = "  Loading, please wait...";
constexpr uint16_t kErrorPageTop = 150;
constexpr int32_t kErrorPageLineHeight = 30;

constexpr pc::MachineTime kSurveyHold = pc::kNanosecondsPerSecond / 2;

void SelectorIdle() { QuitIfHostClosed(SelectorOnQuit::kLeaveOpen); }

void WaitForKeyOrClose() {
  for (;;) {
    QuitIfHostClosed();
    if (KeyAvailable()) {
      ReadKey();
      return;
    }
  }
}

void ShowLoadError() {
  OpenMessagePage(kErrorPageTop, kErrorPageLineHeight);
  MessageLine("error loading module file!");
  MessageLine("(" + LowerText(shell.chosen_file) + ")");
  MessageLine("");
  MessageLine(LoadErrorReason(shell.load_result));
  RevealMessagePage();
  WaitForKeyOrClose();
  CloseMessagePage();
}

// The play loop until it hands back to the selector; the modules that the
// end of a song, Ctrl+Enter and Alt+Enter choose are started on the way.
void PlayOn() {
  for (;;) {
    switch (PlayLoop()) {
      case PlayLoopEnd::kToSelector: return;
      case PlayLoopEnd::kQuit: QuitProgram();
      case PlayLoopEnd::kStartChosen:
        StopModuleWithStatistics();
        if (!StartChosenModule()) return;
        break;
    }
  }
}

// chosen is the name under the selector's cursor.
void RunAltKey(uint8_t scan_code, const std::string& chosen) {
  switch (scan_code) {
    case kScanAltE:
      ShowHeldSurveyScreen(kSurveyMemoryTest);
      SetColourTextMode();
      break;
    case kScanAltI:
      shell.chosen_file = chosen;
      shell.load_result = ShowModuleInformation();
      if (shell.load_result != kLoadOk) ShowLoadError();
      break;
    case kScanAltO:
      ShowAuthors();
      SetColourTextMode();
      break;
    case kScanAltP: ShowProgramInformation(); break;
    case kScanAltS: {
      TLoadFile* files = ModuleSelector();
      BatchAdd(files != nullptr ? AddBackslash(files->current_directory()) : ".\\");
      CloseModuleSelector();
      shell.SelectorFresh = true;
      break;
    }
    case kScanAltD:
      CloseModuleSelector();
      shell.SelectorFresh = true;
      ShowDatabase(true);
      break;
    case kScanAltG: ShowDirectoryInformation(); break;
    default: break;
  }
}

bool IsSelectorAltKey(uint8_t key) {
  for (const uint8_t exit_key : kModuleSelectorExitKeys) {
    if (key == exit_key) return true;
  }
  return false;
}

// Step 1 of the cycle: the selector's choice and its closing key. A start
// request from the command line chooses its file without a key.
std::string Choose(uint8_t& key) {
  std::string chosen;
  if (!start_request.file.empty()) {
    chosen = ChooseModuleFile(start_request.file);
    start_request.file.clear();
  } else {
    chosen = ChooseModule(shell.SelectorFresh);
  }
  key = ModuleSelector()->last_key();
  return chosen;
}

}  // namespace

void ShowHeldSurveyScreen(uint8_t what) {
  const pc::MachineTime shown_at = MachineNow();
  ShowSurveyScreen(what);
  while (MachineNow() < shown_at + kSurveyHold && !KeyAvailable() && !HostCloseRequested()) {
    WaitIdle();
  }
}

const char* LoadErrorReason(uint8_t load_result) {
  switch (load_result) {
    case 1: return "file not found";
    case 2: return "file read error";
    case 3: return "out of memory";
    case 4: return "unknown module format";
    case 5: return "unknown module version";
    case 6: return "corrupted module";
    default: return "unknown error (please report to MDW)";
  }
}

bool StartChosenModule() {
  TLoadFile* files = ModuleSelector();
  const std::string path =
      (files != nullptr ? AddBackslash(files->current_directory()) : std::string(".\\")) +
      shell.chosen_file;
  FastWriteAt(1, kLoadingRow, PadRight(kLoadingLine, 80));
  UnloadModule();
  shell.ModulePlaying = false;
  shell.load_result = LoadModuleTitled(path, 0, settings.upload_by_dma ? 1 : 0);
  if (shell.load_result != kLoadOk) {
    ShowLoadError();
    return false;
  }
  StartLoadedModule();
  RegisterLoadedModule(path);
  return true;
}

void RunSelectorCycle() {
  SetModuleSelectorIdleHook(SelectorIdle);
  SetListWaitHook([] { QuitIfHostClosed(SelectorOnQuit::kLeaveOpen); });
  for (;;) {
    uint8_t key = 0;
    const std::string chosen = Choose(key);
    // Escape goes back to a module playing from this selector, nothing reloaded.
    if (key == kKeyEscape && !shell.SelectorFresh && shell.ModulePlaying) {
      StartShellMode();
      PlayOn();
      continue;
    }
    // Escape with no module loaded quits, as in a fresh selector.
    if (!shell.SelectorFresh) StopModuleWithStatistics();
    shell.SelectorFresh = false;
    if (key == kKeyEscape) QuitProgram();
    if (IsSelectorAltKey(key)) {
      RunAltKey(key, chosen);
      continue;
    }
    if (chosen.empty()) continue;
    shell.chosen_file = chosen;
    if (StartChosenModule()) PlayOn();
  }
}
