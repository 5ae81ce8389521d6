// The engine's outside: card configuration from ULTRASND, the timer
// interrupt that drives the sequencer and the commit, and the control and
// query operations the rest of the program calls.
#include <algorithm>
#include <string>

#include "engine/card_output.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/ports.h"

namespace engine {
namespace {

constexpr uint16_t kPcTimerDivisor = 1193;  // 1000.15 Hz
constexpr uint8_t kBiosChainInterval = 55;  // keeps the BIOS clock at about 18.2 Hz
constexpr uint8_t kPcTimerVector = 0x08;

// Mix register bits the engine keeps: line in disabled, microphone off.
constexpr uint8_t kLineBits = 0x01;

// How the timer interrupt is hooked up while a song plays.
struct TimerHookup {
  bool playing = false;
  bool card_timer = false;  // the card's timer 1 interrupts, else the PC timer
  uint8_t saved_mix = kLineBits;
  uint8_t timer_vector = kPcTimerVector;
  InterruptHandler saved_handler = nullptr;
  uint8_t chain_counter = kBiosChainInterval;
};
// Filled by StartPlaying, read by the interrupt handler and used by StopPlaying to undo the
// hookup.
TimerHookup hookup;

void WriteMix(uint8_t value) { PortOut8(CardPort(kMixControl), value); }

// Same codes as the latch value ResetCard writes; the mask keeps the index inside the table.
uint8_t IrqLatch(uint8_t irq) {
  static constexpr uint8_t kLatch[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
  return kLatch[irq & 15];
}

// The two controllers have separate vector ranges: IRQ 5 is vector 0x0D, IRQ 11 is 0x73.
uint8_t VectorOfIrq(uint8_t irq) {
  return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8));
}

// Signals both controllers, the second one first, so it serves for any IRQ line without knowing
// which it was.
void EndOfInterrupt() {
  PortOut8(0xA0, 0x20);
  PortOut8(0x20, 0x20);
}

// A set mask bit blocks the line; IRQ 11 is bit 3 of port 0xA1. Lines from 8 up reach the CPU
// through IRQ 2, so that is opened too. It is not closed again when masking, as other devices
// share it.
void SetIrqMasked(uint8_t irq, bool masked) {
  const uint16_t mask_port = irq < 8 ? 0x21 : 0xA1;
  const uint8_t bit = static_cast<uint8_t>(1u << (irq & 7));
  uint8_t mask = PortIn8(mask_port);
  mask = masked ? (mask | bit) : (mask & ~bit);
  PortOut8(mask_port, mask);
  if (irq >= 8 && !masked) PortOut8(0x21, PortIn8(0x21) & ~0x04);  // the cascade line
}

// The timer takes divisor 0 as 65536, its BIOS rate of about 18.2 Hz; StopPlaying relies on that.
void ProgramPcTimer(uint16_t divisor) {
  PortOut8(0x43, 0x36);  // channel 0, low then high byte, mode 3
  PortOut8(0x40, static_cast<uint8_t>(divisor & 0xFF));
  PortOut8(0x40, static_cast<uint8_t>(divisor >> 8));
}

// The timer interrupt: every interrupt advances the tick accumulator; a
// carry is a sequencer tick, and the fourth and fifth interrupts after it
// commit the tick's results to the card.
void TimerInterrupt() {
  bool ours = true;
  if (hookup.card_timer) {
    // Another source on the card may have raised the line. Then no time is counted, but the
    // interrupt is still ended below.
    if ((PortIn8(CardPort(kIrqStatus)) & 0x04) == 0) {
      ours = false;
    } else {
      // Writing 0 clears the timer's pending interrupt and writing 4 enables it again. The second
      // write depends on the register still being selected.
      WriteRegister8(kRegTimerControl, 0);
      WriteSelectedRegister8(4);
    }
  }
  PlaybackState& playback = state.play.playback;
  if (ours && !playback.paused) {
    ++playback.interrupt_counter;
    ++playback.meter_clock;
    // Stops at 255, since wrapping would bring it past 4 and 5 again and repeat the commits
    // without a tick.
    if (playback.commit_counter < 255) ++playback.commit_counter;
    const uint32_t before = playback.tick_accumulator;
    // With a step of 0x10000000 the 32-bit sum overflows on each 16th interrupt, and the remainder
    // stays in the accumulator, so uneven rates do not drift.
    playback.tick_accumulator += playback.tick_step;  // wraps: the carry is a tick
    const bool tick = playback.tick_accumulator < before;
    if (tick || playback.commit_counter == 4 || playback.commit_counter == 5) {
      // Only a tick and the commits select voices. The foreground may have
      // one selected, which is put back (the voice select reads back; the
      // register select does not: code that reads card registers while the
      // engine plays does so with interrupts off).
      const uint8_t voice_select = PortIn8(CardPort(kVoiceSelect));
      if (tick) {
        // Starts the count towards the two commits, which gives the results of this tick four
        // interrupts before the first of them reaches the card.
        playback.commit_counter = 0;
        ProcessTick();
        if (state.settings.trace_hook != nullptr) state.settings.trace_hook();
      } else if (playback.commit_counter == 4) {
        CommitRampDown();
      } else {
        CommitVoices();
      }
      SelectVoice(voice_select);
    }
  }
  if (hookup.card_timer) ReadRegister8(kRegIrqSource);
  if (hookup.card_timer) {
    EndOfInterrupt();
  } else if (--hookup.chain_counter == 0) {
    // The BIOS handler ends the interrupt itself, so EndOfInterrupt is left out on this path. The
    // countdown also runs while paused, which keeps the BIOS clock going.
    hookup.chain_counter = kBiosChainInterval;
    CallInterruptHandler(hookup.saved_handler);
  } else {
    EndOfInterrupt();
  }
}

// ULTRASND field: one digit, or two when the character after the first is
// not a comma (10 + the second digit).
uint8_t UltrasndField(const std::string& value, size_t start) {
  // A missing or non-digit field gives 0, which the callers pass on as not set. In "220,1,1,11,7"
  // the field at index 8 reads as 10 + 1 = 11.
  if (start >= value.size() || value[start] < '0' || value[start] > '9') return 0;
  const uint8_t first = static_cast<uint8_t>(value[start] - '0');
  if (start + 1 >= value.size() || value[start + 1] == ',') return first;
  const char second = value[start + 1];
  if (second < '0' || second > '9') return first;
  return static_cast<uint8_t>(10 + (second - '0'));
}

// Start of the field after the n-th comma, or npos.
size_t FieldAfterComma(const std::string& value, int n) {
  // With n = 1 the value "220,5,5,11,7" gives index 4. A comma at the very end gives the string's
  // length, which UltrasndField accepts and turns into 0.
  size_t position = 0;
  for (int i = 0; i < n; ++i) {
    position = value.find(',', position);
    if (position == std::string::npos) return position;
    ++position;
  }
  return position;
}

// An unset variable gives an empty string, from which the three Env functions return 0.
std::string UltrasndValue() {
  const auto value = DosGetEnvironment("ULTRASND");
  if (!value) return {};
  return value->substr(0, 12);
}

// Drops instrument, effect, volume and loop state, so that nothing from the old position acts on
// the rows after a jump.
void ResetChannelForJump(ChannelState& channel) {
  channel.instrument = channel.previous_instrument = kInstrumentNone;
  channel.volume = 0;
  SetMeterLevel(channel, 0, state.play.playback.meter_clock);
  channel.effect = channel.previous_effect = kEffectNone;
  channel.tick = 0;
  channel.period_factor = kInitialPeriodFactor;
  channel.porta_active = 0;
  channel.period = 13696;
  channel.loop_jump_pending = 0;
  channel.loop_counter = 0;
}

}  // namespace

// Runs inside the timer interrupt. The Sequencer is built anew for each tick, so a changed panning
// setting counts from the next tick on.
void ProcessTick() {
  Sequencer sequencer(state.song, state.play, state.card.rate_constant,
                      state.settings.panning_effects, true);
  ProcessTick(sequencer);
}

}  // namespace engine

using namespace engine;

uint8_t EnvGusIrq() {
  const std::string value = UltrasndValue();
  const size_t start = FieldAfterComma(value, 3);
  return start == std::string::npos ? 0 : UltrasndField(value, start);
}

uint8_t EnvGusDma() {
  const std::string value = UltrasndValue();
  const size_t start = FieldAfterComma(value, 1);
  return start == std::string::npos ? 0 : UltrasndField(value, start);
}

// Takes the port from the second character alone: '2' gives 0x220, and the range is 0x210 to
// 0x260.
uint16_t EnvGusPort() {
  const std::string value = UltrasndValue();
  if (value.size() < 2 || value[1] < '1' || value[1] > '6') return 0;
  return static_cast<uint16_t>(0x200 + 0x10 * (value[1] - '0'));
}

void SetGusIrq(uint8_t irq) { state.settings.card.irq = irq; }
void SetGusDma(uint8_t dma) {
  state.settings.card.dma = dma;
  // A new channel deserves a new try, so uploads by DMA are no longer held back by an earlier
  // stall.
  state.dma_stalled = false;
}
void SetGusPort(uint16_t port) { state.settings.card.port = port; }

void UnloadModule() {
  // Playback has to end first, because the timer interrupt reads the song that is cleared next.
  StopPlaying();
  state.ResetForLoad();
  state.settings.display_title.clear();
}

// Does nothing without a loaded module. The volume table and play state are prepared before the
// vector is set, as the first interrupt may use them at once.
void StartPlaying(uint8_t amplification, int8_t separation, uint8_t use_card_timer) {
  const Song& song = state.song;
  if (song.module_kind == ModuleKind::kNone) return;
  // Hooking twice would save TimerInterrupt as its own predecessor and lose the handler that has
  // to be restored.
  if (hookup.playing) StopPlaying();
  const CardConfig& card = CardSettings();
  // IRQ 0 means none is configured, and the PC timer is used even if the card's was asked for.
  hookup.card_timer = use_card_timer != 0 && card.irq != 0;

  BuildWorkVolumeTable(amplification, song.used_channels);
  DisableInterrupts();
  // The rate has to match the timer chosen above, since tick lengths and playing time are counted
  // in its interrupts.
  state.play.Start(song, separation, hookup.card_timer ? kCardTimerRateHz : kPcTimerRateHz);
  for (int ch = 0; ch < song.used_channels && ch < kMaxChannels; ++ch) {
    // The engine's pan has eight bits, the register four: 0x80 becomes 8.
    WriteVoicePan(static_cast<uint8_t>(ch), state.play.channels[ch].base_pan >> 4);
  }

  hookup.saved_mix = 0x09;  // as the card reset left it: latches on, line out on, line in off
  if (hookup.card_timer) {
    // Bit 6 directs the latch write that follows to the IRQ latch, so no other port write may come
    // between them.
    WriteMix(0x48 | kLineBits);
    PortOut8(CardPort(kLatchPort), IrqLatch(card.irq));
    hookup.timer_vector = VectorOfIrq(card.irq);
    hookup.saved_handler = GetVector(hookup.timer_vector);
    SetVector(hookup.timer_vector, TimerInterrupt);
    // The line is opened after the vector is in place, so an early interrupt finds the right
    // handler.
    SetIrqMasked(card.irq, false);
    // The counter runs up from 0xF6 to its overflow at 256, giving 800 microseconds, or 1250
    // interrupts a second.
    WriteRegister8(kRegTimer1Count, 0xF6);  // 10 steps of 80 microseconds
    WriteRegister8(kRegTimerControl, 4);
    PortOut8(CardPort(kTimerControl), 4);
    PortOut8(CardPort(kTimerData), 1);
  } else {
    WriteMix(kLineBits);
    hookup.chain_counter = kBiosChainInterval;
    hookup.timer_vector = kPcTimerVector;
    hookup.saved_handler = GetVector(hookup.timer_vector);
    SetVector(hookup.timer_vector, TimerInterrupt);
    ProgramPcTimer(kPcTimerDivisor);
  }
  hookup.playing = true;
  EnableInterrupts();
}

// Calling it while nothing plays has no effect. The interrupt source is turned off or set back
// before the saved handler stops being needed.
void StopPlaying() {
  if (!hookup.playing) return;
  DisableInterrupts();
  WriteMix(hookup.saved_mix);
  if (hookup.card_timer) {
    SetIrqMasked(CardSettings().irq, true);
    SetVector(hookup.timer_vector, hookup.saved_handler);
    WriteRegister8(kRegTimerControl, 0);
  } else {
    ProgramPcTimer(0);
    SetVector(hookup.timer_vector, hookup.saved_handler);
  }
  hookup.playing = false;
  EnableInterrupts();
  // Comes after the handler is unhooked, so no later commit can start a voice again.
  StopAllVoices();
  // Makes GetPlayingSeconds return to 0.
  state.play.playback.interrupt_counter = 0;
}

uint8_t TogglePause() {
  PlaybackState& playback = state.play.playback;
  playback.paused ^= 1;
  // Bit 1 of the mix register turns line out off. The voices are not stopped; the interrupt goes
  // on but skips ticks and commits until the flag is cleared.
  if (hookup.playing) WriteMix(playback.paused ? (0x0A | kLineBits) : (0x08 | kLineBits));
  return playback.paused;
}

void SetPanningEffects(uint8_t enabled) { state.settings.panning_effects = enabled != 0; }

void GetSongName(std::string& name) {
  const std::string& display_title = state.settings.display_title;
  if (!display_title.empty()) {
    name = display_title.substr(0, 255);
    return;
  }
  name.clear();
  // Ends at the first zero or at the end of the field, so a title that fills the field needs no
  // terminator.
  for (char c : state.song.title) {
    if (c == 0) break;
    name.push_back(c);
  }
}

void SetDisplayTitle(std::string_view title) {
  state.settings.display_title = std::string(title.substr(0, 255));
}

uint8_t GetOrderCount() { return static_cast<uint8_t>(state.song.order_count); }
uint16_t GetPatternCount() { return state.song.pattern_count; }
uint8_t GetInstrumentCount() { return static_cast<uint8_t>(state.song.instrument_count); }
uint8_t GetChannelCount() { return static_cast<uint8_t>(state.song.declared_channels); }
uint8_t GetUsedChannelCount() { return static_cast<uint8_t>(state.song.used_channels); }
uint32_t GetPatternMemory() { return state.song.pattern_bytes; }
uint32_t GetInstrumentMemory() { return state.song.record_bytes; }
uint32_t GetModuleSize() { return state.song.module_size; }

uint32_t GetCardMemoryUsed() {
  uint32_t total = 0;
  for (uint32_t used : state.song.bank_used) total += used;
  return total;
}

void GetInstrumentName(uint8_t instrument, std::string& name) {
  name.clear();
  const InstrumentRecord* record = state.song.Instrument(instrument);
  if (record == nullptr) return;
  for (char c : record->name) {
    if (c == 0) break;
    name.push_back(c);
  }
}

// 0xFFFF restarts the current order from its first row; an order past the song's end is ignored.
void JumpToOrder(uint16_t order) {
  const Song& song = state.song;
  PlaybackState& playback = state.play.playback;
  if (order == 0xFFFF) {
    order = playback.current_order;
  } else if (order >= song.order_count) {
    return;
  }
  // Keeps a tick from running on a half-changed position, and the interrupt from disturbing the
  // card writes below.
  InterruptsOff interrupts_off;
  playback.current_order = order;
  playback.next_row = 0;
  playback.break_pending = 0;
  playback.break_row = 0;
  playback.pattern_delay_active = 0;
  playback.pattern_delay_count = 0;
  // The row is fetched here so that the play state holds the row matching the new position.
  song.FetchRow(order, 0, state.play.row);
  if (hookup.playing) StopAllVoices();
  for (int ch = 0; ch < song.used_channels && ch < kMaxChannels; ++ch) {
    ResetChannelForJump(state.play.channels[ch]);
  }
}

void SetGlobalVolume(uint16_t volume) {
  state.play.playback.global_volume = static_cast<uint8_t>(std::min<uint16_t>(volume, 64));
}

void SetStereoSeparation(int8_t separation) {
  const Song& song = state.song;
  // Songs without default panning keep their own positions.
  if (!song.default_panning) return;
  InterruptsOff interrupts_off;
  for (int ch = 0; ch < song.used_channels && ch < kMaxChannels; ++ch) {
    const uint8_t pan = PanOfCode(song.channel_pan[ch], separation);
    ChannelState& channel = state.play.channels[ch];
    // All three pans are set alike and the register is written at once, so no difference is left
    // over from the old separation.
    channel.base_pan = channel.final_pan = channel.previous_final_pan = pan;
    WriteVoicePan(static_cast<uint8_t>(ch), pan >> 4);
  }
}

void SetChannelMute(uint16_t ch, uint8_t mute) {
  if (ch >= kMaxChannels) return;
  const uint32_t bit = 1u << ch;
  // Exactly 1 mutes, any other value enables. The sequencer goes on with a muted channel;
  // CommitVoices reads the mask and takes its volume to zero at the next commit.
  if (mute == 1) {
    state.play.playback.channel_enable_mask &= ~bit;
  } else {
    state.play.playback.channel_enable_mask |= bit;
  }
}

uint8_t GetRow() { return static_cast<uint8_t>(state.play.playback.played_row); }

uint16_t GetPatternRows(uint16_t order) {
  if (order >= kMaxOrders) return 0;
  // The table holds the last row's number, so 63 stands for 64 rows.
  return static_cast<uint16_t>(state.song.pattern_rows[state.song.orders[order]] + 1);
}

uint8_t GetOrder() { return static_cast<uint8_t>(state.play.playback.current_order); }
uint8_t GetPattern() { return state.song.orders[state.play.playback.current_order % kMaxOrders]; }
uint8_t GetGlobalVolume() { return state.play.playback.global_volume; }
uint8_t GetSpeed() { return state.play.playback.speed; }
uint8_t GetTempo() { return state.play.playback.tempo; }
uint16_t GetPlayingSeconds() {
  const PlaybackState& playback = state.play.playback;
  // The counter stands still while paused, so pauses are not included; 2500 interrupts at 1250 Hz
  // are 2 seconds.
  return static_cast<uint16_t>(playback.interrupt_counter / playback.interrupt_rate_hz);
}
uint8_t GetLoopCount() { return state.play.playback.loop_counter; }

namespace {
// Gives null for a channel out of range, which the getters below turn into a neutral value such as
// 0 or kEffectNone.
const ChannelState* Channel(uint16_t ch) {
  return ch < kMaxChannels ? &state.play.channels[ch] : nullptr;
}
}  // namespace

uint8_t GetChannelSemitone(uint16_t ch) {
  return Channel(ch) ? Channel(ch)->displayed_semitone : 0;
}
uint8_t GetChannelOctave(uint16_t ch) { return Channel(ch) ? Channel(ch)->displayed_octave : 0; }
uint8_t GetChannelVolume(uint16_t ch) { return Channel(ch) ? Channel(ch)->volume : 0; }
uint8_t GetChannelEffect(uint16_t ch) {
  return Channel(ch) ? Channel(ch)->effect : uint8_t{kEffectNone};
}
uint8_t GetChannelEffectParam(uint16_t ch) { return Channel(ch) ? Channel(ch)->parameter : 0; }
uint8_t GetChannelInstrument(uint16_t ch) {
  return Channel(ch) ? Channel(ch)->instrument : kInstrumentNone;
}
uint8_t GetChannelLevel(uint16_t ch) {
  return Channel(ch) ? MeterLevel(*Channel(ch), state.play.playback.meter_clock) : 0;
}
uint8_t GetChannelTriggered(uint16_t ch) {
  return Channel(ch) ? MeterTriggered(*Channel(ch), state.play.playback.meter_clock) : 0;
}
uint8_t GetChannelPanning(uint16_t ch) { return Channel(ch) ? Channel(ch)->final_pan : 0; }

uint8_t GetChannelMuted(uint16_t ch) {
  if (ch >= kMaxChannels) return 0;
  return (state.play.playback.channel_enable_mask & (1u << ch)) == 0 ? 1 : 0;
}

// Picks the frequency in the order CommitVoices does, vibrato before arpeggio before base, with
// the same cap. The volume index is the one before muting is applied.
ChannelTraceValues GetChannelTraceValues(uint16_t ch) {
  ChannelTraceValues values;
  const ChannelState* channel = Channel(ch);
  if (channel == nullptr) return values;
  values.final_index = channel->final_volume;
  if (channel->vibrato_active) {
    values.frequency =
        static_cast<uint16_t>(std::min<uint32_t>(channel->vibrato_frequency, 0xFFFE));
  } else if (channel->arpeggio_active) {
    values.frequency = static_cast<uint16_t>(std::min<uint32_t>(
        channel->arpeggio_frequency[std::min<uint8_t>(channel->arpeggio_step, 2)], 0xFFFE));
  } else {
    values.frequency = static_cast<uint16_t>(std::min<uint32_t>(channel->frequency, 0xFFFE));
  }
  return values;
}

// The hook is called from the timer interrupt, after a tick is processed and before it is
// committed, so it must be fit to run there; null turns it off.
void SetTickTraceHook(TickTraceHook hook) { state.settings.trace_hook = hook; }
