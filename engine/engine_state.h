#pragma once
// The engine's state in one object: the song model, the play state the
// sequencer changes (channels, playback state, row buffer), what the engine
// keeps of the card, and the settings the program gives. The engine's
// operations work on its one instance, which is reset in one place when a
// module loads and when it starts; the sequencer also plays a copy of a play
// state without the card, to measure the song (playing_time.cpp).
#include <array>
#include <cstdint>
#include <string>

#include "engine/card_output.h"
#include "engine/engine.h"
#include "engine/song.h"

namespace engine {

// What the sequencer changes while a song plays.
struct PlayState {
  std::array<ChannelState, kMaxChannels> channels{};
  PlaybackState playback;
  Row row;  // the row being played, as fetched

  // The state as playback of `song` starts: initial global volume, speed and
  // tempo, the tick step for the interrupt rate, fresh channels panned from
  // the song's pan codes at the stereo separation, an empty row.
  void Start(const Song& song, int8_t separation, uint16_t interrupt_rate_hz);
};

// What the program sets; kept from module to module.
struct EngineSettings {
  CardConfig card;              // SetGusPort, SetGusIrq, SetGusDma
  bool panning_effects = true;  // SetPanningEffects
  std::string display_title;    // SetDisplayTitle
  TickTraceHook trace_hook = nullptr;
};

struct EngineState {
  Song song;
  PlayState play;
  CardOutput card;
  EngineSettings settings;
  // A DMA upload never finished: uploads go by port I/O until SetGusDma.
  bool dma_stalled = false;

  // Before a module loads and once it is gone: no song, a fresh play state
  // and the card output as before any card reset. The settings stay.
  void ResetForLoad();
};

// The engine's one instance: the module the program loads and the timer
// interrupt plays.
extern EngineState state;

// The base pan (0..255) of a channel pan code at a stereo separation.
uint8_t PanOfCode(uint8_t code, int8_t separation);

}  // namespace engine
