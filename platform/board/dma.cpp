#include "platform/board/dma.h"

#include <algorithm>
#include <array>

#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace pc {

namespace {

// Mode register fields (port 0Bh / D6h).
struct ChannelMode {
  uint8_t transfer = 0;          // 0 verify, 1 write (device to memory), 2 read (memory to device)
  bool auto_initialize = false;  // reload base address and count at terminal count
  bool decrement = false;        // addresses count down
  uint8_t mode = 0;              // 0 demand, 1 single, 2 block, 3 cascade
};

struct Channel {
  uint16_t base_address = 0;  // in bytes for channels 0-3, in words for 4-7
  uint16_t base_count = 0;    // transfers minus one
  uint16_t current_address = 0;
  uint16_t current_count = 0;
  uint8_t page = 0;
  ChannelMode mode;
  bool masked = true;
  bool terminal_count = false;  // reached, until the status register is read
  bool finished = false;        // reached terminal count, not reprogrammed since
  bool requested = false;       // software request (port 09h)
};

// One 8237A: four channels and the shared registers.
struct Controller8237 {
  std::array<Channel, 4> channels{};
  bool flip_flop_high = false;  // the next 16-bit register access is the high byte
  bool disabled = false;        // command register bit 2
  uint8_t command = 0;

  void MasterClear() {
    for (Channel& channel : channels) {
      channel.masked = true;
      channel.terminal_count = false;
      channel.requested = false;
    }
    flip_flop_high = false;
    command = 0;
    disabled = false;
  }
  uint8_t Status() {
    uint8_t status = 0;
    for (int index = 0; index < 4; ++index) {
      if (channels[index].terminal_count) status |= static_cast<uint8_t>(1 << index);
      if (channels[index].requested) status |= static_cast<uint8_t>(0x10 << index);
      channels[index].terminal_count = false;  // reading the status clears the TC bits
    }
    return status;
  }
  // Writes or reads one byte of a 16-bit register through the flip-flop.
  void WriteWord(uint16_t& value, uint8_t byte) {
    value = flip_flop_high ? static_cast<uint16_t>((value & 0x00FF) | (byte << 8))
                           : static_cast<uint16_t>((value & 0xFF00) | byte);
    flip_flop_high = !flip_flop_high;
  }
  uint8_t ReadWord(uint16_t value) {
    const uint8_t byte = static_cast<uint8_t>(flip_flop_high ? value >> 8 : value);
    flip_flop_high = !flip_flop_high;
    return byte;
  }

  uint8_t ReadRegister(int reg) {
    if (reg < 8) {
      Channel& channel = channels[reg >> 1];
      return ReadWord((reg & 1) ? channel.current_count : channel.current_address);
    }
    switch (reg) {
      case 0x8: return Status();
      case 0xF: {  // all-mask register (readable on later chip sets)
        uint8_t mask = 0xF0;
        for (int index = 0; index < 4; ++index) {
          if (channels[index].masked) mask |= static_cast<uint8_t>(1 << index);
        }
        return mask;
      }
      default: return 0xFF;
    }
  }

  void WriteRegister(int reg, uint8_t value) {
    if (reg < 8) {
      // Address and count writes set both the base and the current register.
      Channel& channel = channels[reg >> 1];
      if (reg & 1) {
        WriteWord(channel.base_count, value);
        channel.current_count = channel.base_count;
      } else {
        WriteWord(channel.base_address, value);
        channel.current_address = channel.base_address;
      }
      channel.finished = false;
      return;
    }
    switch (reg) {
      case 0x8:
        command = value;
        disabled = (value & 0x04) != 0;
        break;
      case 0x9: channels[value & 3].requested = (value & 0x04) != 0; break;
      case 0xA: channels[value & 3].masked = (value & 0x04) != 0; break;
      case 0xB: {
        Channel& channel = channels[value & 3];
        channel.mode.transfer = static_cast<uint8_t>((value >> 2) & 3);
        channel.mode.auto_initialize = (value & 0x10) != 0;
        channel.mode.decrement = (value & 0x20) != 0;
        channel.mode.mode = static_cast<uint8_t>(value >> 6);
        break;
      }
      case 0xC: flip_flop_high = false; break;
      case 0xD: MasterClear(); break;
      case 0xE:
        for (Channel& channel : channels) channel.masked = false;
        break;
      case 0xF:
        for (int index = 0; index < 4; ++index) channels[index].masked = (value >> index) & 1;
        break;
      default: break;
    }
  }
};

// Page register ports 80h-8Fh by channel (the others are spare latches).
constexpr std::array<uint8_t, 8> kPagePort = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

}  // namespace

struct DmaControllers::State : PortDevice {
  explicit State(Machine& owner)
      : machine(owner),
        first_ports(0x00, 0x0F, *this),
        page_ports(0x80, 0x8F, *this),
        second_ports(0xC0, 0xDF, *this) {}

  uint8_t ReadPort8(uint16_t port) override {
    if (port < 0x10) return first.ReadRegister(port);
    if (port >= 0xC0) return second.ReadRegister((port - 0xC0) >> 1);
    for (int channel = 0; channel < 8; ++channel) {
      if (kPagePort[channel] == port) return ChannelAt(channel).page;
    }
    return spare_pages[port & 0x0F];
  }
  void WritePort8(uint16_t port, uint8_t value) override {
    if (port < 0x10) return first.WriteRegister(port, value);
    if (port >= 0xC0) {
      if ((port & 1) == 0) second.WriteRegister((port - 0xC0) >> 1, value);
      return;
    }
    for (int channel = 0; channel < 8; ++channel) {
      if (kPagePort[channel] == port) {
        ChannelAt(channel).page = value;
        return;
      }
    }
    spare_pages[port & 0x0F] = value;
  }

  Controller8237& ControllerOf(uint8_t channel) { return channel < 4 ? first : second; }
  const Controller8237& ControllerOf(uint8_t channel) const { return channel < 4 ? first : second; }
  Channel& ChannelAt(int channel) {
    return ControllerOf(static_cast<uint8_t>(channel)).channels[channel & 3];
  }

  bool Ready(uint8_t channel) const {
    if (channel >= 8) return false;
    const Controller8237& controller = ControllerOf(channel);
    const Channel& state = controller.channels[channel & 3];
    return !controller.disabled && !state.masked && !state.finished;
  }

  // Physical address of the channel's current position. The page register
  // supplies the bits above the 64 KiB (128 KiB for word channels) block,
  // and the address wraps inside that block, as on the AT.
  uint32_t PhysicalAddress(uint8_t channel, const Channel& state) const {
    if (channel < 4) return (uint32_t{state.page} << 16) | state.current_address;
    return (uint32_t{state.page & 0xFEu} << 16) | (uint32_t{state.current_address} << 1);
  }

  // Steps the channel past `units` transfers, none beyond terminal count;
  // true when the last of them reached it.
  static bool Advance(Channel& state, size_t units) {
    const auto step = static_cast<uint16_t>(units);
    state.current_address = static_cast<uint16_t>(
        state.mode.decrement ? state.current_address - step : state.current_address + step);
    const bool reached = units == size_t{state.current_count} + 1;
    state.current_count = static_cast<uint16_t>(state.current_count - step);
    if (!reached) return false;
    state.terminal_count = true;
    state.requested = false;
    if (state.mode.auto_initialize) {
      state.current_address = state.base_address;
      state.current_count = state.base_count;
    } else {
      // Without auto-initialisation the channel masks itself at terminal count.
      state.finished = true;
      state.masked = true;
    }
    return true;
  }

  // Hands `move` the bytes at physical address..address+length in pieces that
  // are contiguous in host memory: (host pointer, index, length), the pointer
  // null above 1 MiB, where the 16 MiB DMA space holds nothing.
  template <typename Move>
  void MoveRun(uint32_t address, size_t length, size_t index, Move& move) {
    while (length > 0) {
      uint8_t* memory = nullptr;
      size_t piece = length;
      if (address < kAddressSpaceBytes) {
        const uint32_t end = address < kVideoWindowBase ? kVideoWindowBase
                             : address < kVideoWindowBase + kVideoWindowBytes
                                 ? kVideoWindowBase + kVideoWindowBytes
                                 : kAddressSpaceBytes;
        piece = std::min<size_t>(length, end - address);
        memory = machine.ResolvePhysical(address);
      }
      move(memory, index, piece);
      address += static_cast<uint32_t>(piece);
      index += piece;
      length -= piece;
    }
  }

  // Moves whole units (bytes or words) in runs that end at terminal count or
  // where the address wraps inside its block; counting down, unit by unit.
  template <typename Move>
  size_t Transfer(uint8_t channel, size_t bytes, Move&& move) {
    if (!Ready(channel)) return 0;
    Channel& state = ChannelAt(channel);
    const size_t unit = channel < 4 ? 1 : 2;
    size_t moved = 0;
    while (moved + unit <= bytes) {
      size_t units = 1;
      if (!state.mode.decrement) {
        units = std::min({size_t{state.current_count} + 1, 0x10000 - size_t{state.current_address},
                          (bytes - moved) / unit});
      }
      MoveRun(PhysicalAddress(channel, state), units * unit, moved, move);
      moved += units * unit;
      if (Advance(state, units)) break;
    }
    return moved;
  }

  Machine& machine;
  Controller8237 first;
  Controller8237 second;
  std::array<uint8_t, 16> spare_pages{};
  PortRange first_ports;
  PortRange page_ports;
  PortRange second_ports;
};

DmaControllers::DmaControllers(Machine& machine) : state_(std::make_unique<State>(machine)) {}

DmaControllers::~DmaControllers() = default;

bool DmaControllers::IsChannelReady(uint8_t channel) const { return state_->Ready(channel); }

size_t DmaControllers::ReadFromMemory(uint8_t channel, std::span<uint8_t> destination) {
  return state_->Transfer(channel, destination.size(),
                          [&](const uint8_t* memory, size_t index, size_t length) {
                            if (memory) {
                              std::copy_n(memory, length, destination.begin() + index);
                            } else {
                              std::fill_n(destination.begin() + index, length, uint8_t{0xFF});
                            }
                          });
}

size_t DmaControllers::WriteToMemory(uint8_t channel, std::span<const uint8_t> source) {
  const bool verify_only = channel < 8 && state_->ChannelAt(channel).mode.transfer == 0;
  return state_->Transfer(channel, source.size(),
                          [&](uint8_t* memory, size_t index, size_t length) {
                            if (memory && !verify_only) {
                              std::copy_n(source.begin() + index, length, memory);
                            }
                          });
}

bool DmaControllers::IsTerminalCount(uint8_t channel) const {
  if (channel >= 8) return false;
  return state_->ControllerOf(channel).channels[channel & 3].terminal_count;
}

}  // namespace pc
