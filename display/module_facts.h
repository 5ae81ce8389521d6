#pragma once
// Two facts about the loaded module that the screens show but the engine does
// not hold: the author found in the module's texts and the estimated playing
// time. Module probing works them out; the start-up links its two operations
// here, so that the display modes need not know the file selector.
#include <cstdint>
#include <string>

struct ModuleFactSources {
  std::string (*find_author)() = nullptr;
  int32_t (*playing_time)() = nullptr;
};

void SetModuleFactSources(const ModuleFactSources& sources);

// The author text ("" without a source).
std::string ModuleAuthor();
// The estimated playing time in seconds (0 without a source).
int32_t ModulePlayingTime();
