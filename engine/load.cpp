// LoadModule: opens the file, tells the format from its signatures and runs
// the matching loader. A failed load leaves the model empty.
#include <array>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/loader.h"
#include "platform/dos/dos.h"

namespace engine {

namespace {

// While a module loads the engine holds all free conventional memory, so the
// read buffer at 9000h, which the uploads write through, belongs to nobody
// else. When another block already lies there the load cannot go on.
class ConventionalMemoryHold {
 public:
  ConventionalMemoryHold() {
    for (;;) {
      uint16_t segment = 0;
      uint16_t largest = 0;
      uint16_t paragraphs = 0xFFFF;
      if (DosAllocate(paragraphs, segment, largest) != kDosOk) {
        paragraphs = largest;
        if (paragraphs == 0 || DosAllocate(paragraphs, segment, largest) != kDosOk) break;
      }
      blocks_.push_back(segment);
      const uint32_t end = uint32_t{segment} + paragraphs;
      if (segment <= kReadBufferSegment && end >= kReadBufferSegment + kReadBufferBytes / 16)
        owns_read_buffer_ = true;
    }
  }
  ~ConventionalMemoryHold() {
    for (const uint16_t segment : blocks_) DosFree(segment);
  }
  ConventionalMemoryHold(const ConventionalMemoryHold&) = delete;
  ConventionalMemoryHold& operator=(const ConventionalMemoryHold&) = delete;

  bool owns_read_buffer() const { return owns_read_buffer_; }

 private:
  std::vector<uint16_t> blocks_;
  bool owns_read_buffer_ = false;
};

uint8_t DetectAndLoad(ModuleReader& reader, Song& song) {
  std::array<uint8_t, kHeaderBufferBytes> header{};
  // A short read is no error here: small S3M and XM files are tested below.
  const uint32_t header_bytes = reader.ReadSome(header.data(), kHeaderBufferBytes);
  if (reader.failed()) return kLoadCorrupted;
  const std::span<const uint8_t> read(header.data(), header_bytes);
  if (header_bytes == kHeaderBufferBytes) {
    if (const uint16_t channels = ModSignatureChannels(&header[1080]); channels != 0) {
      return LoadMod(reader, read, channels, song);
    }
  }
  if (header_bytes >= 48 && std::memcmp(&header[44], "SCRM", 4) == 0)
    return LoadS3m(reader, read, song);
  if (header_bytes >= 16 && std::memcmp(header.data(), "Extended Module:", 16) == 0)
    return LoadXm(reader, read, song);
  return kLoadUnknownFormat;
}

}  // namespace

}  // namespace engine

uint8_t LoadModule(std::string_view file_name, uint32_t file_offset, uint8_t use_dma) {
  using namespace engine;
  // The interrupt must not play from the memory about to be replaced.
  StopPlaying();
  state.ResetForLoad();
  uint8_t result = kLoadCannotOpen;
  {
    ModuleReader reader;
    const ConventionalMemoryHold memory_hold;
    if (!memory_hold.owns_read_buffer()) {
      result = kLoadOutOfMemory;
    } else if (reader.Open(file_name, file_offset)) {
      SetUploadByDma(use_dma != 0);
      result = DetectAndLoad(reader, state.song);
    } else if (reader.failed()) {
      result = kLoadCorrupted;
    }
  }
  if (result != kLoadOk) {
    state.ResetForLoad();
    return result;
  }
  PrepareLoopEnds(state.song);
  return kLoadOk;
}
