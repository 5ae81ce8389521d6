// DRAM DMA between host memory and card DRAM through the 8237 channel chosen
// by the DMA latch. A transfer runs as soon as the card may request and the
// channel is ready, so it is complete before the program can poll for it; the
// 8237's count decides its length, and its terminal count ends it.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "platform/board/dma.h"
#include "platform/gf1/private/gf1_device.h"
#include "platform/machine/machine.h"

namespace pc::gf1 {

namespace {

// DMA latch codes.
constexpr std::array<int, 8> kChannelOfCode = {-1, 1, 3, 5, 6, 7, -1, -1};

// Copies count bytes, flipping bits of the first byte and every second one
// after it by first_flip and of the others by second_flip. Eight bytes go at
// a time: an even count of bytes keeps the pattern in step.
void CopyFlipped(const uint8_t* from, uint8_t* to, size_t count, uint8_t first_flip,
                 uint8_t second_flip) {
  const std::array<uint8_t, 8> pattern_bytes = {first_flip, second_flip, first_flip, second_flip,
                                                first_flip, second_flip, first_flip, second_flip};
  uint64_t pattern = 0;
  std::memcpy(&pattern, pattern_bytes.data(), sizeof pattern);
  size_t index = 0;
  for (; index + sizeof pattern <= count; index += sizeof pattern) {
    uint64_t word = 0;
    std::memcpy(&word, from + index, sizeof word);
    word ^= pattern;
    std::memcpy(to + index, &word, sizeof word);
  }
  for (; index < count; ++index) to[index] = from[index] ^ pattern_bytes[index & 1];
}

}  // namespace

int Device::DmaChannel() const { return kChannelOfCode[dma_latch_ & 7]; }

// The start register holds address bits 19-4. With a 16-bit channel it is
// in the translated form, a word index inside the 256 KiB bank.
void Device::WriteDmaControl(uint8_t value) {
  dma_control_ = value & ~kDmaSixteenBitData;
  dma_sixteen_bit_data_ = value & kDmaSixteenBitData;
  dma_active_ = value & kDmaEnable;
  if (dma_active_) {
    const uint32_t start = uint32_t{dma_start_} << 4;
    const bool translated = (value & kDmaWideChannel) && DmaChannel() >= 4;
    dma_pointer_ = translated ? (start & 0xC0000) | (start & 0x1FFFF) << 1 : start;
    ServiceDma();
  }
  UpdateIrqLines();
}

// Bit 6 reads as the terminal-count flag; taking the read clears it.
uint8_t Device::ReadDmaControl(bool acknowledge) {
  const uint8_t value =
      static_cast<uint8_t>(dma_control_ | (dma_terminal_count_ ? kDmaSixteenBitData : 0));
  if (acknowledge && dma_terminal_count_) {
    dma_terminal_count_ = false;
    UpdateIrqLines();
  }
  return value;
}

// Unsigned data becomes signed on the way: every byte of 8-bit data, or the
// high (odd) byte of each word of 16-bit data, gets bit 7 flipped. The bits
// flipped in a byte at an even and at an odd DRAM address.
std::array<uint8_t, 2> Device::DmaFlips() const {
  if (!(dma_control_ & kDmaInvertMsb)) return {0, 0};
  return {static_cast<uint8_t>(dma_sixteen_bit_data_ ? 0 : 0x80), 0x80};
}

// A 16-bit channel's pointer stays inside its 256 KiB bank; an 8-bit channel's
// wraps at the end of DRAM's address space.
uint32_t Device::DmaPointerAfter(int channel, uint32_t pointer, size_t bytes) {
  if (channel >= 4) return (pointer & 0xC0000) | ((pointer + bytes) & 0x3FFFF);
  return (pointer + bytes) & kDramAddressMask;
}

// Bytes from the pointer before it wraps.
size_t Device::DmaRunBytes(int channel, uint32_t pointer) {
  if (channel >= 4) return 0x40000 - (pointer & 0x3FFFF);
  return kDramAddressMask + 1 - (pointer & kDramAddressMask);
}

// Stores a chunk from the host at the pointer, in runs up to where it wraps;
// only installed DRAM takes stores, and a bad byte always reads 0xFF.
void Device::StoreDmaChunk(int channel, std::span<const uint8_t> bytes) {
  const std::array<uint8_t, 2> flips = DmaFlips();
  while (!bytes.empty()) {
    const uint32_t start = dma_pointer_ & kDramAddressMask;
    const size_t run = std::min(bytes.size(), DmaRunBytes(channel, start));
    const size_t stored =
        start < dram_installed_bytes_ ? std::min<size_t>(run, dram_installed_bytes_ - start) : 0;
    uint8_t* dram = dram_.data() + start;
    CopyFlipped(bytes.data(), dram, stored, flips[start & 1], flips[(start + 1) & 1]);
    if (bad_dram_byte_ >= start && bad_dram_byte_ - start < stored) dram_[bad_dram_byte_] = 0xFF;
    dram_stores_ += stored;
    dma_pointer_ = DmaPointerAfter(channel, dma_pointer_, run);
    bytes = bytes.subspan(run);
  }
}

// Fills dma_buffer_ from DRAM at the pointer, without moving the pointer.
void Device::LoadDmaChunk(int channel) {
  const std::array<uint8_t, 2> flips = DmaFlips();
  uint32_t address = dma_pointer_;
  for (size_t filled = 0; filled < dma_buffer_.size();) {
    const uint32_t start = address & kDramAddressMask;
    const size_t run = std::min(dma_buffer_.size() - filled, DmaRunBytes(channel, start));
    const uint8_t* dram = dram_.data() + start;
    CopyFlipped(dram, dma_buffer_.data() + filled, run, flips[start & 1], flips[(start + 1) & 1]);
    address = DmaPointerAfter(channel, address, run);
    filled += run;
  }
}

void Device::ServiceDma() {
  if (!dma_active_ || !(mix_control_ & kMixLatchesEnabled)) return;
  const int channel_number = DmaChannel();
  if (channel_number < 0) return;
  const auto channel = static_cast<uint8_t>(channel_number);
  DmaControllers& dma = machine_.dma();
  while (dma_active_ && dma.IsChannelReady(channel)) {
    // The 8237 keeps its terminal-count flag until its status is read, so
    // only a flag that appears during this chunk counts.
    const bool stale_terminal_count = dma.IsTerminalCount(channel);
    size_t moved = 0;
    if (dma_control_ & kDmaToHost) {
      LoadDmaChunk(channel);
      moved = dma.WriteToMemory(channel, dma_buffer_);
      dma_pointer_ = DmaPointerAfter(channel, dma_pointer_, moved);
    } else {
      moved = dma.ReadFromMemory(channel, dma_buffer_);
      StoreDmaChunk(channel, std::span<const uint8_t>(dma_buffer_).first(moved));
    }
    const bool ended = moved < dma_buffer_.size() || !dma.IsChannelReady(channel) ||
                       (!stale_terminal_count && dma.IsTerminalCount(channel));
    if (ended) {
      FinishDma();
      return;
    }
  }
}

// At terminal count the GF1 stops requesting and clears its enable; the flag
// interrupts only when the IRQ enable was set.
void Device::FinishDma() {
  dma_active_ = false;
  dma_control_ &= ~kDmaEnable;
  dma_terminal_count_ = true;
  UpdateIrqLines();
}

}  // namespace pc::gf1
