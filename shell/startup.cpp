/*
 * Starts the units in a fixed order, connects the shell to them and carries out the start-up
 * sequence with the settings and command-line words. The selector functions are plain adapters:
 * LinkUnits stores them in shell_links, so callers reach the selector's list without holding the
 * TLoadFile object. The author and playing time take a similar route, cached when module_loaded
 * runs and handed out through SetModuleFactSources. RunMainSequence relies on StartUnits, which
 * fills the command words that WordPresent looks up.
 */
#include "shell/startup.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "card/gus.h"
#include "config/settings.h"
#include "display/module_facts.h"
#include "engine/engine.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/input/keyboard.h"
#include "selector/batch_add.h"
#include "selector/database.h"
#include "selector/load_file.h"
#include "selector/module_selector.h"
#include "selector/probe.h"
#include "selector/viewer.h"
#include "shell/cmdline.h"
#include "shell/hooks.h"
#include "shell/pan_file.h"
#include "shell/play_loop.h"
#include "shell/shell.h"
#include "shell/statistics.h"
#include "support/format.h"
#include "support/xmsmem.h"
#include "survey/cache.h"
#include "survey/cpu.h"
#include "survey/windows.h"

namespace {

// The utility unit's second work buffer: the database's record buffer.
constexpr int32_t kRecordBufferBytes = 3723;

// The command-line words that choose the display mode, the first present winning.
struct ModeWord {
  std::string_view word;
  uint8_t mode;
};
constexpr ModeWord kModeWords[] = {
    {"staff", SCORE}, {"bars", BARS}, {"line", LINES},  {"gbar", GBARS},  {"curve", FREQC},
    {"volume", VOLC}, {"hl", HLINE},  {"piano", PIANO}, {"scope", SCOPE}, {"deck", DECK},
};

// Without a selector the count is 0, so a caller sees an empty list.
uint16_t SelectorEntryCount() {
  const TLoadFile* files = ModuleSelector();
  return files != nullptr ? files->count() : 0;
}

// Entries are numbered from 1, so the 0 returned without a selector names no entry.
uint16_t SelectorCurrentEntry() {
  const TLoadFile* files = ModuleSelector();
  return files != nullptr ? files->current_index() : 0;
}

void SetSelectorCurrentEntry(uint16_t index) {
  if (TLoadFile* files = ModuleSelector()) files->set_current_index(index);
}

uint8_t SelectorEntryKind(uint16_t index, std::string& file_name) {
  TLoadFile* files = ModuleSelector();
  if (files == nullptr) return 0;
  // GetEntry fills the selector's one shared entry, so whatever it held before this call is
  // replaced.
  files->GetEntry(index);
  file_name = files->entry.name;
  return static_cast<uint8_t>(files->entry.kind);
}

// The loaded module's author and playing time, found once when it is loaded:
// the screens ask at every refresh, and the playing time is measured by
// going through the whole song.
struct ModuleFacts {
  std::string author;
  int32_t playing_time = 0;
};
// Holds an empty author and 0 seconds until LearnModuleFacts first runs, then keeps each result
// until the next load replaces both fields.
ModuleFacts loaded_facts;

void LearnModuleFacts() { loaded_facts = {FindAuthor(), PlayingTime()}; }
std::string LoadedModuleAuthor() { return loaded_facts.author; }
int32_t LoadedModulePlayingTime() { return loaded_facts.playing_time; }

// The engine's card resources: from its own reading of ULTRASND, or from
// the card unit's search when the word gus stood in for ULTRASND.
void SetEngineCard() {
  if (GusFoundBySearch()) {
    const GusConfig& config = GusConfiguration();
    SetGusIrq(static_cast<uint8_t>(config.gf1_irq));
    SetGusDma(static_cast<uint8_t>(config.play_dma));
    SetGusPort(config.port);
    return;
  }
  SetGusIrq(EnvGusIrq());
  SetGusDma(EnvGusDma());
  SetGusPort(EnvGusPort());
}

uint8_t DisplayModeFromWords(uint8_t mode) {
  // The order of kModeWords decides, not the order on the command line: with both "bars" and
  // "staff" given, SCORE wins. Without a mode word the caller's mode is returned.
  for (const ModeWord& word : kModeWords) {
    if (WordPresent(word.word)) return word.mode;
  }
  return mode;
}

}  // namespace

void StartUnits() {
  StartXmsMemory();
  ReadCountryInfo();
  MouseStart();
  MouseReset();
  StartGraphicsDesktop();
  DetectWindows();
  DetectDiskCache();
  StartDatabase();
  OrbandelPack.Init(ProgramDir() + "ORBANDEL.PAK");
  CountStart();
  AllocateXmsTransferBuffer();
  NeedMemory(kRecordBufferBytes);
  StartFileSelector();
  DetectProcessor();
  FillCommandWords();
  SelectorStartDirectory = ".\\";
  GusReadConfiguration();
  GusStartupCheck(Windows().name);
}

void LinkUnits() {
  InstallShellHooks();
  shell_links.entry_count = SelectorEntryCount;
  shell_links.current_entry = SelectorCurrentEntry;
  shell_links.set_current_entry = SetSelectorCurrentEntry;
  shell_links.entry_kind = SelectorEntryKind;
  shell_links.flush_disk_cache = FlushDiskCache;
  shell_links.program_pack = &OrbandelPack;
  shell_links.module_loaded = LearnModuleFacts;
  SetModuleFactSources({LoadedModuleAuthor, LoadedModulePlayingTime});
}

void RunMainSequence() {
  ShowProgramTitle();
  // 0 stands for no mode, so the first mode to start has no leave hook to run.
  shell.PreviousMode = 0;
  CheckProcessor();
  // Must come before the sort keys and the display mode, which are copied from settings below.
  LoadSettings();
  SortKey = settings.sort_order;
  ViewerSortKey = settings.sort_order;
  SetEngineCard();
  OpenStylePack("OLDSTYLE", 1.0);
  shell.SelectorFresh = true;
  shell.DisplayMode = DisplayModeFromWords(settings.start_display_mode);
  // With both words given, the modules are added before the database is shown.
  if (WordPresent("searchall")) BatchAdd(".\\");
  if (WordPresent("database")) ShowDatabase(true);
  // Set before LoadPanSettings, since setting it afterwards would overwrite a loaded separation.
  shell.stereo_separation = 127;
  LoadPanSettings();
  shell.QuitArmed = false;
  shell.highline_fade = false;
  while (KeyAvailable()) ReadKey();
}
