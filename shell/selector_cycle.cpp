#include "shell/selector_cycle.h"

#include <string>
#include <string_view>

#include "config/settings.h"
#include "engine/engine.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/host_events.h"
#include "selector/batch_add.h"
#include "selector/database.h"
#include "selector/list_screen.h"
#include "selector/module_selector.h"
#include "selector/probe.h"
#include "selector/viewer.h"
#include "shell/modes.h"
#include "shell/notice.h"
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
// The notice shown on the selector's bottom row leaves its sort key name free.
constexpr std::size_t kSelectorNoticeColumns = 70;

constexpr pc::MachineTime kSurveyHold = pc::kNanosecondsPerSecond / 2;

// A notice for the selector's bottom row, written once its screen is drawn.
std::string pending_notice;

void SelectorIdle() {
  QuitIfHostClosed(SelectorOnQuit::kLeaveOpen);
  if (pending_notice.empty()) return;
  ShowNotice(pending_notice, kSelectorNoticeColumns);
  pending_notice.clear();
}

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

// The module goes into the database unless its file name is there, and its
// entry shows the record's title, channels, size and time from now on.
void RegisterChosenModule(const std::string& full_path) {
  if (!FindRecord(shell.chosen_file)) AddRecord(full_path);
  TLoadFile* files = ModuleSelector();
  if (files == nullptr || files->count() == 0) return;
  const uint16_t index = files->current_index();
  files->GetEntry(index);
  files->entry.display_line = CutTo(RecordDisplayLine(), kDisplayLineLength);
  files->PutEntry(index);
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

// The information screens of the selector's Alt keys are not built yet.
void NoticeScreenNotBuilt(std::string_view screen) {
  pending_notice = "The " + std::string(screen) + " is not built yet.";
}

void RunAltKey(uint8_t scan_code) {
  switch (scan_code) {
    case kScanAltE:
      ShowHeldSurveyScreen(kSurveyMemoryTest);
      SetColourTextMode();
      break;
    case kScanAltI: NoticeScreenNotBuilt("module information screen"); break;
    case kScanAltO: NoticeScreenNotBuilt("authors screen"); break;
    case kScanAltP: NoticeScreenNotBuilt("program information screen"); break;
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
    case kScanAltG: NoticeScreenNotBuilt("directory information screen"); break;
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
  RegisterChosenModule(path);
  return true;
}

void RunSelectorCycle() {
  SetModuleSelectorIdleHook(SelectorIdle);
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
      RunAltKey(key);
      continue;
    }
    if (chosen.empty()) continue;
    shell.chosen_file = chosen;
    if (StartChosenModule()) PlayOn();
  }
}
