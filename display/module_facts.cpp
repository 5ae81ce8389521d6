/*
 * Answers both queries through registered function pointers, or with an empty text and 0 while a
 * pointer is null.
 */
#include "display/module_facts.h"

namespace {

ModuleFactSources fact_sources;

}  // namespace

void SetModuleFactSources(const ModuleFactSources& sources) { fact_sources = sources; }

std::string ModuleAuthor() {
  return fact_sources.find_author != nullptr ? fact_sources.find_author() : std::string();
}

int32_t ModulePlayingTime() {
  return fact_sources.playing_time != nullptr ? fact_sources.playing_time() : 0;
}
