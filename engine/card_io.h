#pragma once
// What the loaders ask of the card side while a module loads: the card reset,
// the upload of sample data from the read buffer, and the loop-end
// preparation once every sample is in place. The card output implements
// these; the loaders only decide where each sample goes (loader.h).
#include <cstdint>

namespace engine {

class Song;

// The loaders' 64 KiB read buffer at 9000h:0 in conventional memory. It is
// 64 KiB-aligned, so no DMA transfer from it crosses a DMA page.
constexpr uint16_t kReadBufferSegment = 0x9000;
constexpr uint32_t kReadBufferBytes = 0x10000;
uint8_t* ReadBuffer();

// Resets the card for a song's used channels (at least 14 active voices, the
// matching rate constant); due before uploading and again once the patterns
// have fixed the count.
void ResetCard(uint16_t used_channels);

// Chooses port I/O or DMA for this load's uploads (DMA only when a DMA
// channel is configured).
void SetUploadByDma(bool use_dma);
bool UploadByDma();

enum class SampleFormat : uint8_t {
  kSigned8,    // signed 8-bit
  kUnsigned8,  // unsigned 8-bit (the card or the upload flips bit 7)
  kSigned16,   // signed 16-bit little-endian
};

// Uploads the first `bytes` (1..65536) bytes of the read buffer to card DRAM
// at byte address `card_address`. The buffer's contents may be changed.
void UploadSample(uint32_t bytes, uint32_t card_address, SampleFormat format);

// After a successful load: repeats each placed sample's loop start (or last
// value) after its end, as the card interpolates with the byte after the end.
void PrepareLoopEnds(const Song& song);

}  // namespace engine
