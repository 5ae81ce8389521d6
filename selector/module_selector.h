#pragma once
// The module selector: one file selector at a time, with the module filter,
// describer and colourer, the title screen while it reads, and the shell's
// exit keys. The shell keeps it (and its list) while modules play.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "selector/list_screen.h"
#include "selector/load_file.h"

// The exit keys of the module selector: Alt+E, I, O, P, S, D and G.
inline constexpr std::array<uint8_t, 7> kModuleSelectorExitKeys = {
    kScanAltE, kScanAltI, kScanAltO, kScanAltP, kScanAltS, kScanAltD, kScanAltG};

// Accepts "MOD", "S3M" and "XM" as the directory gives them.
bool ModuleFilter(std::string_view extension);
// MOD light green (10), S3M cyan (3), XM light cyan (11), anything else dark grey (8).
uint8_t ModuleColourer(std::string_view extension);

// The reading hooks of the module selector: the title screen with the
// reading strip, its bar filled to files added out of files matched, and
// back to the selector's text screen after the read.
void InstallTitleScreenHooks(TLoadFile& files);

// The directory the next selector starts in (".\" at program start).
extern std::string SelectorStartDirectory;

// Runs the module selector, creating it first when asked (or when there is
// none); returns the chosen name. The closing key is ModuleSelector()->last_key().
std::string ChooseModule(bool create_new);
// A new selector on SelectorStartDirectory, read and drawn with the cursor
// on the file of that name, returned as if the user had chosen it with Enter
// (no key is read); "" when the directory has no such module file, the
// selector then waiting for keys as ChooseModule does.
std::string ChooseModuleFile(std::string_view file_name);
// Called on every pass of the selector's key loop (the shell looks there
// whether the host window was closed); nullptr: none.
void SetModuleSelectorIdleHook(IdleHook hook);
// The selector object, or null while there is none.
TLoadFile* ModuleSelector();
// Keeps the selector's directory for the next one and frees the selector.
void CloseModuleSelector();
