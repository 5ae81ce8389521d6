#pragma once
// The batch add: every module file of one directory that the database does
// not know yet is loaded, started for a moment and added, with a line per
// file in LOAD.TXT and the title screen's progress bar. A waiting key stops
// it after the current file.
#include <cstdint>
#include <string>
#include <string_view>

struct BatchAddResult {
  int32_t total = 0;     // module files in the directory
  int32_t done = 0;      // module files handled (known ones too)
  std::string log_path;  // where LOAD.TXT went, "" when nowhere
};

// A directory entry a batch add handles: a file (not a directory) whose
// extension is exactly MOD, S3M or XM as the directory gives it.
bool IsBatchModuleFile(uint8_t attributes, std::string_view name);

// directory ends in a backslash. The shell closes the selector afterwards
// so that it is built anew with the new records.
BatchAddResult BatchAdd(std::string_view directory);
