#pragma once
// Pieces the three module loaders share: reading the file relative to the
// module's start, the C4 speed table, sample placement in the card's banks,
// and the format loaders themselves with their cell conversions (exposed for
// the loader tests).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/card_io.h"
#include "engine/engine.h"
#include "engine/song.h"

namespace engine {

// The bytes LoadModule reads first to tell the formats apart.
constexpr uint32_t kHeaderBufferBytes = 1084;

// Reads a module through DOS. Positions are relative to the module's start
// offset in its file. A short read or a failed seek leaves the reader failed
// (load result 6); every later call then fails at once.
class ModuleReader {
 public:
  ModuleReader() = default;
  ~ModuleReader();
  ModuleReader(const ModuleReader&) = delete;
  ModuleReader& operator=(const ModuleReader&) = delete;

  bool Open(std::string_view path, uint32_t start_offset);
  bool Read(void* destination, uint32_t bytes);
  // Reads up to `bytes`; returns how many came. Not a failure when short.
  uint32_t ReadSome(void* destination, uint32_t bytes);
  bool Seek(uint32_t position);
  bool Skip(uint32_t bytes);
  uint32_t position() const { return position_; }
  bool failed() const { return failed_; }

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
  bool failed_ = false;
  uint32_t start_offset_ = 0;
  uint32_t position_ = 0;
};

// Little- and big-endian fields of a byte buffer.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16;
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// MOD and XM channel pans: left, right, right, left, repeated.
void SetAmigaPans(Song& song);

// --- sample placement in card DRAM (four 256 KiB banks, counted in bank_used) ---

// MOD and S3M: samples back to back from the total of the bank counters; the
// total grows by end + 1 (rounded up to 32 bytes for DMA) and may straddle
// banks. A 16-bit sample (S3M) needs end + 2 bytes inside one bank and moves
// to the next bank start when it would straddle one; when that does not fit
// it becomes 8-bit (sample_bits 2, length, end and loop start halved). A
// sample that does not fit into the card's 1 MiB is not placed and is silenced.
void PlaceSamplePacked(SampleRecord& sample, bool dma, CardBankUse& bank_used);
// XM: a 16-bit sample takes end + 2 bytes in the first bank with room, or
// becomes 8-bit (sample_bits 2, length, end and loop start halved). An 8-bit
// sample takes end + 1 bytes in the first bank with room, or straddles into
// following empty banks. Bank counters are rounded up to 32 (DMA) or 2 bytes.
void PlaceSampleXm(SampleRecord& sample, bool dma, CardBankUse& bank_used);

// Uploads `bytes` of the read buffer to the sample's place at `offset` bytes
// from its start, clipped to the sample's end; nothing for an unplaced sample.
void UploadSamplePart(const SampleRecord& sample, uint32_t offset, uint32_t bytes,
                      SampleFormat format);
// The same for a block of signed 16-bit values `offset` bytes into the
// sample's data as the file holds it: whole for a 16-bit sample, only the
// high bytes for one kept as 8-bit. The read buffer's contents change.
void UploadWideSamplePart(const SampleRecord& sample, uint32_t offset, uint32_t bytes);

// --- format loaders: fill the song model; return a load result -----------
uint8_t LoadMod(ModuleReader& reader, std::span<const uint8_t> header, uint16_t channels,
                Song& song);
uint8_t LoadS3m(ModuleReader& reader, std::span<const uint8_t> header, Song& song);
uint8_t LoadXm(ModuleReader& reader, std::span<const uint8_t> header, Song& song);

// The channel count a MOD signature at offset 1080 declares, 0 for none.
uint16_t ModSignatureChannels(const uint8_t* signature);

// --- cell conversions ------------------------------------------------------
// ProTracker's effects 0..D (MOD and XM) and its E subcommands 0..F as
// engine codes (E8x is coarse panning). F is a speed or a tempo by parameter.
constexpr std::array<EffectCode, 14> kProTrackerEffects = {
    kEffectArpeggio,           kEffectPortaUp,     kEffectPortaDown,
    kEffectTonePorta,          kEffectVibrato,     kEffectTonePortaVolumeSlide,
    kEffectVibratoVolumeSlide, kEffectTremolo,     kEffectSetPanning,
    kEffectSampleOffset,       kEffectVolumeSlide, kEffectPositionJump,
    kEffectSetVolume,          kEffectPatternBreak};
constexpr std::array<EffectCode, 16> kProTrackerSubcommands = {
    kEffectSetFilter,       kEffectFinePortaUp, kEffectFinePortaDown, kEffectGlissando,
    kEffectVibratoWaveform, kEffectSetFinetune, kEffectPatternLoop,   kEffectTremoloWaveform,
    kEffectSetPanning,      kEffectRetrigger,   kEffectFineVolumeUp,  kEffectFineVolumeDown,
    kEffectNoteCut,         kEffectNoteDelay,   kEffectPatternDelay,  kEffectFunkRepeat};
constexpr EffectCode SpeedOrTempo(uint8_t parameter) {
  return parameter >= 0x20 ? kEffectSetTempo : kEffectSetSpeed;
}

// A 4-byte MOD cell into an engine cell.
Cell ConvertModCell(const uint8_t* bytes);
// A MOD period into a note byte (0xFF for period 0).
uint8_t ModPeriodToNote(uint16_t period);

// S3M command conversion keeps the last non-zero info byte per channel.
struct S3mCommandMemory {
  std::array<uint8_t, kMaxChannels> last_info{};
};
// Converts command letter index `command` (A = 1) with `info` into the cell's
// effect and parameter, for output channel `channel`.
void ConvertS3mCommand(uint8_t command, uint8_t info, int channel, S3mCommandMemory& memory,
                       Cell& cell);

// XM cell fields (as in the file, 0 where absent) into an engine cell.
Cell ConvertXmCell(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect,
                   uint8_t parameter);

}  // namespace engine
