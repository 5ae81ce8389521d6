// The card's configuration from ULTRASND, and the names that INTERWAVE and
// ULTRA16 choose.
#include <string>

#include "card/gus.h"
#include "card/gus_private.h"
#include "shell/cmdline.h"

namespace {

bool IsDigit(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

void SkipAny(std::string_view text, size_t& at, std::string_view characters) {
  while (at < text.size() && characters.find(text[at]) != std::string_view::npos) ++at;
}

bool Set(std::string_view name) { return !EnvironmentValue(name).empty(); }

}  // namespace

bool ParseUltrasnd(std::string_view text, GusConfig& config) {
  config = GusConfig{};
  size_t at = 0;
  SkipAny(text, at, " ,$");
  if (!IsDigit(text, at)) return false;
  // Each decimal digit is taken as a hexadecimal digit; the port wraps at 16 bits.
  uint16_t port = 0;
  for (; IsDigit(text, at); ++at) port = static_cast<uint16_t>(port * 16 + (text[at] - '0'));
  config.port = port;

  for (uint16_t* field :
       {&config.play_dma, &config.record_dma, &config.gf1_irq, &config.midi_irq}) {
    SkipAny(text, at, " ,");
    if (!IsDigit(text, at)) return false;
    // At most ten digits count, all are consumed; a value that does not fit
    // the 16-bit field is a conversion error.
    uint64_t value = 0;
    for (int used = 0; IsDigit(text, at); ++at) {
      if (used++ < 10) value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    if (value > 0xFFFF) return false;
    *field = static_cast<uint16_t>(value);
  }
  return true;
}

void GusReadConfiguration() {
  gus::UnitState& state = gus::State();
  state = gus::UnitState{};
  state.configuration_read = ParseUltrasnd(EnvironmentValue("ULTRASND"), state.config);
  if (!state.configuration_read) state.config = GusConfig{};
  state.base = state.config.port;
}

bool GusConfigurationRead() { return gus::State().configuration_read; }

const GusConfig& GusConfiguration() { return gus::State().config; }

bool GusFoundBySearch() { return gus::State().found_by_search; }

std::string GusCardName() {
  if (Set("INTERWAVE")) return "GUS Plug&Play";
  if (Set("ULTRA16")) return "GUS Max";
  return "Gravis UltraSound";
}

std::string GusChipName() { return Set("INTERWAVE") ? "InterWave" : "GF1"; }

std::string GusSetupToolName() { return Set("INTERWAVE") ? "IWINIT" : "ULTRINIT"; }
