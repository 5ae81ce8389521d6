// MeasurePlayingTimeMs: the sequencer plays a copy of the loaded song's start
// state without the card, tick by tick, up to the tick after which the loop
// counter reports the song's end, as GetLoopCount does while the song plays.
#include <algorithm>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/player.h"

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr uint64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr uint64_t kLongestNanoseconds = 30 * 60 * kNanosecondsPerSecond;

}  // namespace

uint32_t MeasurePlayingTimeMs() {
  using namespace engine;
  const Song& song = state.song;
  if (song.module_kind == ModuleKind::kNone) return 0;
  PlayState play;
  play.Start(song, 0, kPcTimerRateHz);
  Sequencer sequencer(song, play, state.card.rate_constant, state.settings.panning_effects, false);
  // A tick lasts one tick period of the tempo in force before it.
  uint64_t elapsed = 0;
  while (elapsed < kLongestNanoseconds) {
    const uint32_t ticks_per_second = TicksPerSecond(play.playback.tempo, song.tempo_formula);
    elapsed += kNanosecondsPerSecond / std::max<uint32_t>(ticks_per_second, 1);
    ProcessTick(sequencer);
    if (play.playback.loop_counter != 0) break;
  }
  elapsed = std::min(elapsed, kLongestNanoseconds);
  return static_cast<uint32_t>((elapsed + kNanosecondsPerMillisecond / 2) /
                               kNanosecondsPerMillisecond);
}
