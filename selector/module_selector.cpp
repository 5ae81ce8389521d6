/*
 * Keeps a single TLoadFile between calls and fits it out to pick module files. ChooseModule and
 * ChooseModuleFile both go through PrepareSelector, which makes or reuses the object and installs
 * its hooks, before the selector itself reads, draws or takes keys. CloseModuleSelector stores the
 * directory in SelectorStartDirectory, where the next new selector begins.
 */
#include "selector/module_selector.h"

#include <memory>

#include "config/settings.h"
#include "graphics/title.h"
#include "platform/video/video.h"
#include "selector/probe.h"
#include "support/random.h"
#include "support/textout.h"

std::string SelectorStartDirectory = ".\\";

namespace {

std::unique_ptr<TLoadFile> selector;
IdleHook selector_idle_hook;

// Text colours 10 (light green), 3 (cyan) and 11 (light cyan) live in these DAC entries.
void SetSelectorColours() {
  SchemeColour(58, 0, 40, 40);
  SchemeColour(3, 0, 50, 50);
  SchemeColour(59, 0, 60, 60);
}

// The selector made anew when asked (or when there is none), with the
// module filter, describer, colourer and title screen; true when its
// directory must be read.
bool PrepareSelector(bool create_new) {
  const bool reread = create_new || selector == nullptr;
  if (reread) {
    // The old selector goes first, so its XMS blocks are freed before the new one is built;
    // assignment alone would have both alive at once.
    selector.reset();
    selector = std::make_unique<TLoadFile>(SelectorStartDirectory);
  } else {
    // A new selector gets the 50-row mode from its constructor; a kept one needs it set here.
    SetTextRows(50);
  }
  VideoSetBlink(false);
  if (settings.file_selector_colour_random) {
    settings.file_selector_colour = static_cast<uint8_t>(Random(3) + 1);
  }
  SetSelectorColours();
  // Needed on a kept selector too, since Browse puts the default reading hooks back after a read.
  InstallTitleScreenHooks(*selector);
  selector->SetFilter(ModuleFilter);
  selector->SetDescriber(DescribeModule);
  selector->SetColourer(ModuleColourer);
  selector->SetIdleHook(selector_idle_hook);
  return reread;
}

}  // namespace

bool ModuleFilter(std::string_view extension) {
  return extension == "MOD" || extension == "S3M" || extension == "XM";
}

uint8_t ModuleColourer(std::string_view extension) {
  if (extension == "MOD") return 10;
  if (extension == "S3M") return 3;
  if (extension == "XM") return 11;
  return 8;
}

void InstallTitleScreenHooks(TLoadFile& files) {
  files.before_read = [] { TitleScreen(true, kTitleStripReading); };
  files.progress = [](double added, double matched) { TitleProgress(added, matched); };
  files.after_read = [] { SelectorTextScreen(); };
}

TLoadFile* ModuleSelector() { return selector.get(); }

void CloseModuleSelector() {
  if (selector == nullptr) return;
  // current_directory() returns a reference into the selector, so the text is copied before
  // reset().
  SelectorStartDirectory = selector->current_directory();
  selector.reset();
}

std::string ChooseModule(bool create_new) {
  const bool reread = PrepareSelector(create_new);
  return selector->Choose(reread, kModuleSelectorExitKeys);
}

std::string ChooseModuleFile(std::string_view file_name) {
  PrepareSelector(true);
  selector->ReadDirectory();
  if (!selector->PlaceCursorOnFile(file_name)) {
    // False because ReadDirectory has just filled the list.
    return selector->Choose(false, kModuleSelectorExitKeys);
  }
  HideTextCursor();
  selector->Draw();
  selector->GetEntry(selector->current_index());
  return selector->entry.name;
}

void SetModuleSelectorIdleHook(IdleHook hook) { selector_idle_hook = std::move(hook); }
