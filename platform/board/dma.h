#pragma once
// The two 8237A DMA controllers of an AT: channels 0-3 move bytes (ports
// 00h-0Fh, pages 81h-8Fh), channels 4-7 move words (ports C0h-DFh), with the
// page registers, flip-flop, mask, mode and status (terminal count) registers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pc {

class Machine;

class DmaControllers {
 public:
  explicit DmaControllers(Machine& machine);
  ~DmaControllers();
  DmaControllers(const DmaControllers&) = delete;
  DmaControllers& operator=(const DmaControllers&) = delete;

  // Device side. True while the channel is unmasked and has not reached
  // terminal count, so a device may request transfers.
  bool IsChannelReady(uint8_t channel) const;
  // A memory-to-device transfer: copies up to destination.size() bytes from
  // memory at the channel's current address, advancing address and count; stops
  // at terminal count (which is then set in the status register). Channels 4-7
  // move whole words, so an odd size leaves its last byte. Returns bytes moved.
  size_t ReadFromMemory(uint8_t channel, std::span<uint8_t> destination);
  // A device-to-memory transfer, the same way round.
  size_t WriteToMemory(uint8_t channel, std::span<const uint8_t> source);
  bool IsTerminalCount(uint8_t channel) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc
