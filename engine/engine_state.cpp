/*
 * Owns the single engine instance and puts it into its two known states: empty around a load, and
 * ready to play. Start takes its tempo, speed, volume and pans from the song, so the loader must
 * have filled that first.
 */
#include "engine/engine_state.h"

#include <algorithm>

#include "engine/player.h"

namespace engine {

EngineState state;

uint8_t PanOfCode(uint8_t code, int8_t separation) {
  if (code & kPanExplicit) return static_cast<uint8_t>((code & 0x0F) * 17);
  // With separation 100, codes 0, 1 and 2 give 28, 128 and 228; a negative separation swaps the
  // sides.
  return static_cast<uint8_t>(std::clamp(128 + (std::min<int>(code, 2) - 1) * separation, 0, 255));
}

void PlayState::Start(const Song& song, int8_t separation, uint16_t interrupt_rate_hz) {
  *this = PlayState{};
  playback.interrupt_rate_hz = interrupt_rate_hz;
  playback.global_volume = std::min<uint8_t>(song.initial_global_volume, 64);
  const uint8_t speed = song.initial_speed != 0 ? song.initial_speed : 6;
  playback.speed = playback.saved_speed = playback.tick_countdown = speed;
  // Tempos below 32 do not occur in working modules; they would stall the song.
  playback.tempo = playback.saved_tempo = std::max<uint8_t>(song.initial_tempo, 32);
  UpdateTickStep(song, playback);
  for (int ch = 0; ch < kMaxChannels; ++ch) {
    ChannelState& channel = channels[ch];
    channel.base_pan = channel.final_pan = channel.previous_final_pan =
        PanOfCode(song.channel_pan[ch], separation);
  }
}

void EngineState::ResetForLoad() {
  song.Reset();
  play = PlayState{};
  card = CardOutput{};
}

}  // namespace engine
