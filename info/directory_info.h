#pragma once
// The directory information screen (Alt+G in the selector): how many
// modules of each kind the selector's directory holds, how long they play
// and how large they are.
#include <string_view>

#include "selector/pages.h"

// In the current style: the program's name, the credit line, the directory
// (its final backslash removed unless it is a root such as C:\), and the
// totals when it holds at least one module.
MessagePage DirectoryInformationPage(std::string_view directory, const ModuleTotals& totals);
// The totals over the file entries of the selector's list.
ModuleTotals SelectorFileTotals();
// The page for the selector's directory, until a key.
void ShowDirectoryInformation();
