#pragma once
// Builds tiny MOD, S3M and XM files in memory for engine tests. Each format
// has a plain description (song, patterns, samples) with defaults that make a
// valid file; a test changes only what it is about and calls Write*(). Fields
// are in the file's own units unless a comment says otherwise.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace module_writer {

using Bytes = std::vector<uint8_t>;

// --- MOD ---------------------------------------------------------------------

struct ModSample {
  std::string name{};
  std::vector<int8_t> data{};              // signed 8-bit; the length is data.size() / 2 words
  std::optional<uint16_t> length_words{};  // overrides the length field (data still written whole)
  uint8_t finetune = 0;                    // low nibble, signed 4-bit
  uint8_t volume = 64;
  uint16_t loop_start_words = 0;
  uint16_t loop_length_words = 1;  // 1 = no loop
};

struct ModCell {
  uint16_t period = 0;     // 0 = no note
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct ModSong {
  std::string title = "test mod";
  std::string signature = "M.K.";  // 4 bytes at 1080
  int channels = 4;                // cells per row as written
  uint8_t song_length = 1;
  uint8_t restart = 127;
  std::array<uint8_t, 128> orders{};
  std::vector<ModSample> samples{};  // up to 31; the rest are empty
  // Patterns by number, each 64 x channels cells; patterns the order list
  // counts but this does not hold are written empty.
  std::vector<std::vector<ModCell>> patterns{};

  ModCell& At(int pattern, int row, int channel);
};

Bytes WriteMod(const ModSong& song);

// --- S3M -----------------------------------------------------------------------

struct S3mSample {
  std::string name{};
  uint8_t type = 1;                  // 1 = sample; anything else: no sample
  std::vector<uint8_t> data{};       // file bytes (unsigned; 16-bit: little-endian pairs)
  std::optional<uint32_t> length{};  // overrides the length field (in values)
  uint32_t loop_start = 0;           // values
  uint32_t loop_end = 0;
  uint8_t volume = 64;
  uint8_t flags = 0;  // bit 0 loop, bit 2 16-bit
  uint32_t c2_speed = 8363;
};

struct S3mCell {
  uint8_t note = 255;      // written with the instrument when either is set
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 255;    // 255 = no volume byte
  uint8_t command = 0;     // letter index, A = 1; 0 = none
  uint8_t info = 0;
};

struct S3mPattern {
  std::array<std::array<S3mCell, 32>, 64> cells{};  // [row][S3M channel]
  bool absent = false;                              // parapointer 0
  std::optional<uint16_t> length_field{};           // overrides the packed length word
  bool length_counts_itself = true;  // whether the length word includes its own 2 bytes
};

struct S3mSong {
  std::string title = "test s3m";
  std::vector<uint8_t> orders = {0, 255};
  std::array<uint8_t, 32> channel_settings{};  // default: 0..7 then 255 (disabled)
  uint16_t flags = 0;
  uint16_t version = 0x1320;
  uint8_t global_volume = 64;
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t master_volume = 0xB0;  // bit 7 stereo
  bool pan_table = false;
  std::array<uint8_t, 32> pans{};
  std::vector<S3mSample> samples{};
  std::vector<S3mPattern> patterns = std::vector<S3mPattern>(1);

  S3mSong();
};

Bytes WriteS3m(const S3mSong& song);

// --- XM --------------------------------------------------------------------------

struct XmSample {
  std::string name{};
  bool sixteen_bit = false;
  std::vector<int16_t> values{};           // plain values; written delta-coded (8-bit: low byte)
  std::optional<uint32_t> length_bytes{};  // overrides the length field
  uint32_t loop_start = 0;                 // bytes, as in the file
  uint32_t loop_length = 0;
  uint8_t loop_type = 0;  // 0 none, 1 forward, 2 ping-pong
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points{};  // (tick, value)
  uint8_t sustain = 0;
  uint8_t loop_start = 0;
  uint8_t loop_end = 0;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmInstrument {
  std::string name{};
  std::vector<XmSample> samples{};
  std::array<uint8_t, 96> key_map{};
  XmEnvelope volume_envelope{};
  XmEnvelope panning_envelope{};
  uint8_t vibrato_type = 0;
  uint8_t vibrato_sweep = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_rate = 0;
  uint16_t fadeout = 0;
};

struct XmCell {
  uint8_t note = 0;        // 1..96, 97 key off, 0 none
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 0;      // volume column byte, 0 none
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells{};  // rows x channels, row by row; may be shorter
  bool write_empty = false;     // packed size 0, no data
  bool compress = true;         // 0x80 flag bytes, else every byte written

  XmCell& At(int row, int channel, int channels);
};

struct XmSong {
  std::string title = "test xm";
  uint16_t version = 0x0104;
  int channels = 4;
  std::vector<uint8_t> orders = {0};
  uint16_t restart = 0;
  bool linear_frequencies = true;
  uint16_t speed = 6;
  uint16_t tempo = 125;
  std::vector<XmPattern> patterns = std::vector<XmPattern>(1);
  std::vector<XmInstrument> instruments{};
};

Bytes WriteXm(const XmSong& song);

// --- files -------------------------------------------------------------------------

// The MOD, S3M and XM files below `folder`, sorted; none when it is missing.
std::vector<std::filesystem::path> CorpusModules(const std::filesystem::path& folder);

// A fresh host folder, removed again with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` as `name` (use 8.3 upper-case names) and returns the host path.
  std::filesystem::path Write(std::string_view name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_{};
};

}  // namespace module_writer
