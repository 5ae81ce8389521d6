// DRAM DMA between host memory and card DRAM through the 8237 channel chosen
// by the DMA latch. A transfer runs as soon as the card may request and the
// channel is ready, so it is complete before the program can poll for it; the
// 8237's count decides its length, and its terminal count ends it.
#include "platform/board/dma.h"
#include "platform/gf1/private/gf1_device.h"
#include "platform/machine/machine.h"

namespace pc::gf1 {

namespace {

// DMA latch codes.
constexpr std::array<int, 8> kChannelOfCode = {-1, 1, 3, 5, 6, 7, -1, -1};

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
// high (odd) byte of each word of 16-bit data, gets bit 7 flipped.
uint8_t Device::DmaTransform(uint8_t value, uint32_t address) const {
  if (!(dma_control_ & kDmaInvertMsb)) return value;
  if (dma_sixteen_bit_data_ && !(address & 1)) return value;
  return value ^ 0x80;
}

// A 16-bit channel's pointer stays inside its 256 KiB bank.
void Device::AdvanceDmaPointer(int channel) {
  if (channel >= 4) {
    dma_pointer_ = (dma_pointer_ & 0xC0000) | ((dma_pointer_ + 1) & 0x3FFFF);
  } else {
    dma_pointer_ = (dma_pointer_ + 1) & kDramAddressMask;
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
      uint32_t address = dma_pointer_;
      for (uint8_t& byte : dma_buffer_) {
        byte = DmaTransform(DramAt(address), address);
        address = channel >= 4 ? (address & 0xC0000) | ((address + 1) & 0x3FFFF)
                               : (address + 1) & kDramAddressMask;
      }
      moved = dma.WriteToMemory(channel, dma_buffer_);
      for (size_t index = 0; index < moved; ++index) AdvanceDmaPointer(channel);
    } else {
      moved = dma.ReadFromMemory(channel, dma_buffer_);
      for (size_t index = 0; index < moved; ++index) {
        StoreDram(dma_pointer_, DmaTransform(dma_buffer_[index], dma_pointer_));
        AdvanceDmaPointer(channel);
      }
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
