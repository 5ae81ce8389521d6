/*
 * Walks the selector's list to add up its file entries, then lays the sums out as a centred page
 * and shows it. Without a selector the directory is empty and the totals stay at zero, so the page
 * still appears, just without totals lines.
 */
#include "info/directory_info.h"

#include <string>

#include "info/credits.h"
#include "selector/module_selector.h"
#include "support/format.h"

MessagePage DirectoryInformationPage(std::string_view directory, const ModuleTotals& totals) {
  MessagePage page;
  page.style = PageStyle::kCurrent;
  page.top = 30;
  page.line_height = 30;
  page.Centred(std::string(ProgramTitle));
  page.Centred(FirstCreditText());
  page.Centred("");
  page.Centred(RemoveBackslash(directory));
  page.Centred("");
  if (totals.count > 0) AddTotalsLines(page, totals, "directory");
  return page;
}

ModuleTotals SelectorFileTotals() {
  ModuleTotals totals;
  TLoadFile* files = ModuleSelector();
  if (files == nullptr) return totals;
  // Entries are numbered from 1. GetEntry puts each one in the shared files->entry, which holds
  // the last entry after the loop.
  for (uint32_t index = 1; index <= files->count(); ++index) {
    files->GetEntry(index);
    if (files->entry.kind == EntryKind::kFile) totals.Add(files->entry);
  }
  return totals;
}

void ShowDirectoryInformation() {
  TLoadFile* files = ModuleSelector();
  const std::string directory = files != nullptr ? files->current_directory() : std::string();
  ShowPageAndWait(DirectoryInformationPage(directory, SelectorFileTotals()), 0);
}
