/*
 * Loads the module under the selector's cursor, plays it while a page of its facts is shown, then
 * stops it and lists its instrument names. The page builders take their data from the arguments or
 * the engine, and ShowModuleInformation sets the order of the steps.
 */
#include "info/module_info.h"

#include <array>

#include "config/settings.h"
#include "engine/engine.h"
#include "info/credits.h"
#include "selector/list_screen.h"
#include "selector/module_selector.h"
#include "selector/probe.h"
#include "support/format.h"
#include "support/messagepage.h"

namespace {

// Must stay within 256, as the index is passed to the engine as a uint8_t.
constexpr std::size_t kInstrumentsShown = 90;
constexpr std::size_t kProgramNameLength = 15;
constexpr std::size_t kCreditTailStart = 16;
constexpr uint32_t kDelayAfterKeyMs = 100;

}  // namespace

MessagePage ModuleInformationPage(std::string_view song_name, std::string_view author,
                                  const InfoBlock& info) {
  const std::string credit = FirstCreditText();
  return ModuleFactsPage(Trim(song_name), Trim(author), info,
                         credit.substr(0, kProgramNameLength) + SecondCreditText(),
                         credit.size() > kCreditTailStart ? credit.substr(kCreditTailStart) : "");
}

MessagePage LoadedInstrumentsPage() {
  std::array<std::string, kInstrumentsShown> names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    GetInstrumentName(static_cast<uint8_t>(i), names[i]);
  }
  return InstrumentNamesPage(names);
}

uint8_t ShowModuleInformation() {
  TLoadFile* files = ModuleSelector();
  // Having nothing to load counts as success, so the caller shows no error page.
  if (files == nullptr || files->count() == 0) return kLoadOk;
  files->GetEntry(files->current_index());
  // A copy, because files->entry is overwritten by the next GetEntry.
  const DirEntry entry = files->entry;
  if (entry.kind != EntryKind::kFile) return kLoadOk;
  const std::string path = AddBackslash(files->current_directory()) + entry.name;

  SelectPageStyle(PageStyle::kOldStyle);
  OpenMessagePage(30, 30);
  UnloadModule();
  const uint8_t result = LoadModuleTitled(path, 0, settings.upload_by_dma ? 1 : 0);
  if (result != kLoadOk) return result;
  StartPlaying(0, 127, settings.gus_timer ? 1 : 0);

  std::string song_name;
  GetSongName(song_name);
  InfoBlock info = RecordOfLoadedModule(path).info;
  // The date comes from the directory entry, replacing whatever the module's record holds.
  info.date_time = static_cast<uint32_t>(entry.date_time);
  DrawPageLines(ModuleInformationPage(song_name, FindAuthor(), info));
  RegisterLoadedModule(path);
  WaitForKeyAndDrop();
  DelayMilliseconds(kDelayAfterKeyMs);
  StopPlaying();
  CloseMessagePage();

  // The names are read from the engine, so the module is stopped above but not unloaded.
  ShowPageAndWait(LoadedInstrumentsPage(), 0);
  return kLoadOk;
}
