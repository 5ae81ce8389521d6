#pragma once
// The player engine's public operations. The rest of the program configures
// the card, loads a module, starts and steers it, and polls it for display;
// playback itself happens only in the timer interrupt the engine hooks.
#include <cstdint>
#include <string>
#include <string_view>

// --- card configuration -----------------------------------------------------
// Values from the ULTRASND environment variable, 0 when it is missing.
uint8_t EnvGusIrq();
uint8_t EnvGusDma();
uint16_t EnvGusPort();
// IRQ for the card timer (0 forces the PC timer), DMA channel for uploads
// (0 means port I/O only), and the card's base port.
void SetGusIrq(uint8_t irq);
void SetGusDma(uint8_t dma);
void SetGusPort(uint16_t port);

// --- module lifecycle -------------------------------------------------------
// Load results.
enum LoadResultCode : uint8_t {
  kLoadOk = 0,
  kLoadCannotOpen = 1,
  kLoadOutOfMemory = 3,
  kLoadUnknownFormat = 4,
  kLoadUnknownVersion = 5,
  kLoadCorrupted = 6,
};
// When the card does not finish a DMA transfer, the samples are uploaded by
// port I/O instead (the console says so once) until SetGusDma is called again.
uint8_t LoadModule(std::string_view file_name, uint32_t file_offset, uint8_t use_dma);
void UnloadModule();
// amplification 0xFF chooses it from the channel count; separation -127..127.
void StartPlaying(uint8_t amplification, int8_t separation, uint8_t use_card_timer);
void StopPlaying();
// Returns the new pause flag (1 = paused).
uint8_t TogglePause();
void SetPanningEffects(uint8_t enabled);

// --- song information -------------------------------------------------------
// The program's own title for the module when it holds one, else the song title.
void GetSongName(std::string& name);
// The program's own title for the loaded module (empty: none).
void SetDisplayTitle(std::string_view title);
uint8_t GetOrderCount();
uint16_t GetPatternCount();
uint8_t GetInstrumentCount();
uint8_t GetChannelCount();
uint8_t GetUsedChannelCount();
uint32_t GetPatternMemory();
uint32_t GetInstrumentMemory();
uint32_t GetCardMemoryUsed();
uint32_t GetModuleSize();
// Empty for an index not below the instrument count.
void GetInstrumentName(uint8_t instrument, std::string& name);
// The loaded song's real playing time in milliseconds, from the start to its
// end: the tick after which GetLoopCount first reports a wrap, a jump back or
// a stop, with jumps, breaks, pattern loops and delays, speed and tempo
// changes all played; at most 30 minutes; 0 when no module is loaded. A copy
// of the start state is played without the card, so this may be asked while
// the module plays.
uint32_t MeasurePlayingTimeMs();

// --- steering ---------------------------------------------------------------
// 0xFFFF restarts the current order at row 0.
void JumpToOrder(uint16_t order);
void SetGlobalVolume(uint16_t volume);
void SetStereoSeparation(int8_t separation);
// mute 1 silences the channel, any other value makes it audible.
void SetChannelMute(uint16_t ch, uint8_t mute);

// --- playback queries -------------------------------------------------------
uint8_t GetRow();
uint16_t GetPatternRows(uint16_t order);
uint8_t GetOrder();
uint8_t GetPattern();
uint8_t GetGlobalVolume();
uint8_t GetSpeed();
uint8_t GetTempo();
uint16_t GetPlayingSeconds();
// 0 on the first pass, counts wraps and backward jumps; 255 after a stop command.
uint8_t GetLoopCount();

// --- channel queries (ch = output channel 0..31) ---------------------------------
uint8_t GetChannelSemitone(uint16_t ch);
uint8_t GetChannelOctave(uint16_t ch);
uint8_t GetChannelVolume(uint16_t ch);
uint8_t GetChannelEffect(uint16_t ch);
uint8_t GetChannelEffectParam(uint16_t ch);
uint8_t GetChannelInstrument(uint16_t ch);
uint8_t GetChannelLevel(uint16_t ch);
uint8_t GetChannelTriggered(uint16_t ch);
uint8_t GetChannelPanning(uint16_t ch);
uint8_t GetChannelMuted(uint16_t ch);

// --- tracing (tools and tests) ----------------------------------------------
// Per-tick channel outputs beyond the display queries.
struct ChannelTraceValues {
  uint16_t final_index = 0;  // 0..256 volume index of the next commit
  uint16_t frequency = 0;    // card frequency value of the next commit
};
ChannelTraceValues GetChannelTraceValues(uint16_t ch);
// Called inside the interrupt right after every tick; null (the default) for none.
using TickTraceHook = void (*)();
void SetTickTraceHook(TickTraceHook hook);
