#include "platform/board/pit.h"

#include "platform/board/pic.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

constexpr uint32_t kChannel0Tag = 0;

// Machine time of a number of input clocks after a start, rounded up so that
// at that time the clocks have certainly passed.
MachineTime ClocksToTime(uint64_t clocks) {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(clocks) * kNanosecondsPerSecond;
  return static_cast<MachineTime>((scaled + kPitInputHz - 1) / kPitInputHz);
}

uint64_t TimeToClocks(MachineTime time) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(time) * kPitInputHz /
                               kNanosecondsPerSecond);
}

// The memory refresh request toggles port 61h bit 4 every 15 microseconds.
constexpr MachineTime kRefreshToggle = 15'085;

}  // namespace

IntervalTimer::IntervalTimer(Machine& machine)
    : machine_(machine), timer_ports_(0x40, 0x43, *this), port_b_range_(0x61, 0x61, *this) {
  channels_[2].gate = false;  // port 61h starts with the speaker gate off
}

IntervalTimer::~IntervalTimer() { machine_.clock().Cancel(*this, kChannel0Tag); }

uint64_t IntervalTimer::ElapsedClocks(const Channel& channel) const {
  if (channel.frozen) return channel.elapsed_before;
  const MachineTime now = machine_.clock().Now();
  const MachineTime since = now > channel.start ? now - channel.start : 0;
  return channel.elapsed_before + TimeToClocks(since);
}

uint32_t IntervalTimer::CountFor(const Channel& channel) const {
  if (!channel.counting) return channel.reload & 0xFFFF;
  const uint64_t elapsed = ElapsedClocks(channel);
  const uint32_t reload = channel.reload;
  switch (channel.mode) {
    case 2: return static_cast<uint32_t>(reload - elapsed % reload) & 0xFFFF;
    case 3: {
      // Square wave: the count runs down by two through each half period.
      const uint32_t even_reload = reload & ~1u;
      const uint32_t high_half = (reload + 1) / 2;
      uint32_t position = static_cast<uint32_t>(elapsed % reload);
      if (position >= high_half) position -= high_half;
      return (even_reload - 2 * position) & 0xFFFF;
    }
    default:
      // Modes 0, 1, 4 and 5 count down once and wrap through FFFFh.
      return static_cast<uint32_t>(reload - elapsed) & 0xFFFF;
  }
}

bool IntervalTimer::OutputFor(const Channel& channel) const {
  if (!channel.counting) return channel.mode != 0;
  const uint64_t elapsed = ElapsedClocks(channel);
  switch (channel.mode) {
    case 0:
    case 1: return elapsed >= channel.reload;
    case 2: return elapsed % channel.reload != channel.reload - 1;
    case 3: return elapsed % channel.reload < (channel.reload + 1) / 2;
    default:  // 4 and 5: low for one clock at terminal count
      return elapsed != channel.reload;
  }
}

void IntervalTimer::ScheduleChannel0() {
  Channel& channel = channels_[0];
  Clock& clock = machine_.clock();
  if (!channel.counting || channel.frozen) {
    clock.Cancel(*this, kChannel0Tag);
    return;
  }
  switch (channel.mode) {
    case 2:
    case 3:
      // Periodic: one rising edge of the output per period. Times are
      // measured from the start, so no rounding error accumulates.
      clock.Schedule(channel.start + ClocksToTime((channel0_periods_ + 1) * channel.reload), *this,
                     kChannel0Tag);
      break;
    case 0:
    case 4:
      if (channel0_periods_ == 0) {
        const uint64_t clocks = channel.reload + (channel.mode == 4 ? 1 : 0);
        const uint64_t remaining =
            clocks > channel.elapsed_before ? clocks - channel.elapsed_before : 0;
        clock.Schedule(channel.start + ClocksToTime(remaining), *this, kChannel0Tag);
      } else {
        clock.Cancel(*this, kChannel0Tag);
      }
      break;
    default: clock.Cancel(*this, kChannel0Tag); break;
  }
}

void IntervalTimer::OnClockEvent(uint32_t tag) {
  if (tag != kChannel0Tag) return;
  InterruptControllers& pic = machine_.pic();
  pic.RaiseIrq(0);
  pic.LowerIrq(0);
  Channel& channel = channels_[0];
  if ((channel.mode == 2 || channel.mode == 3) && channel.pending_reload != 0) {
    // A count written while running takes effect at the end of the period.
    channel.reload = channel.pending_reload;
    channel.pending_reload = 0;
    channel.start = machine_.clock().Now();
    channel.elapsed_before = 0;
    channel0_periods_ = 0;
  } else {
    ++channel0_periods_;
  }
  ScheduleChannel0();
}

void IntervalTimer::LoadCount(int index, uint32_t count) {
  Channel& channel = channels_[index];
  const uint32_t reload = count == 0 ? 0x10000 : count;
  if (channel.counting && (channel.mode == 2 || channel.mode == 3)) {
    channel.pending_reload = reload;
    // Without a channel-0 event (channels 1 and 2) the new count starts at
    // the next period boundary, which we place at the current one.
    if (index != 0) {
      channel.reload = reload;
      channel.pending_reload = 0;
    }
    return;
  }
  channel.reload = reload;
  channel.pending_reload = 0;
  channel.counting = true;
  channel.start = machine_.clock().Now();
  channel.elapsed_before = 0;
  // Modes 1 and 5 wait for a rising gate; a low gate holds the others.
  channel.frozen = !channel.gate || channel.mode == 1 || channel.mode == 5;
  if (index == 0) {
    channel0_periods_ = 0;
    ScheduleChannel0();
  }
}

void IntervalTimer::WriteControl(uint8_t value) {
  const int select = value >> 6;
  if (select == 3) {
    // Read-back command (8254): latch count and/or status of the chosen channels.
    for (int index = 0; index < 3; ++index) {
      if (!(value & (2 << index))) continue;
      Channel& channel = channels_[index];
      if (!(value & 0x20) && !channel.latched) {
        channel.latched = true;
        channel.latched_count = static_cast<uint16_t>(CountFor(channel));
      }
      if (!(value & 0x10) && !channel.status_latched) {
        channel.status_latched = true;
        channel.latched_status =
            static_cast<uint8_t>((OutputFor(channel) ? 0x80 : 0) | (channel.counting ? 0 : 0x40) |
                                 (static_cast<uint8_t>(channel.access) << 4) | (channel.mode << 1) |
                                 (channel.bcd ? 1 : 0));
      }
    }
    return;
  }
  Channel& channel = channels_[select];
  const Access access = static_cast<Access>((value >> 4) & 3);
  if (access == Access::kLatch) {
    if (!channel.latched) {
      channel.latched = true;
      channel.latched_count = static_cast<uint16_t>(CountFor(channel));
    }
    return;
  }
  // A new control word stops the channel until its count is written.
  channel.access = access;
  channel.mode = static_cast<uint8_t>((value >> 1) & 7);
  if (channel.mode > 5) channel.mode -= 4;  // 6 and 7 are aliases of 2 and 3
  channel.bcd = (value & 1) != 0;
  channel.counting = false;
  channel.frozen = false;
  channel.pending_reload = 0;
  channel.latched = false;
  channel.status_latched = false;
  channel.write_high_next = false;
  channel.read_high_next = false;
  if (select == 0) ScheduleChannel0();
}

void IntervalTimer::WriteCount(int index, uint8_t value) {
  Channel& channel = channels_[index];
  switch (channel.access) {
    case Access::kLow: LoadCount(index, value); break;
    case Access::kHigh: LoadCount(index, uint32_t{value} << 8); break;
    default:
      if (!channel.write_high_next) {
        channel.write_latch = value;
        channel.write_high_next = true;
      } else {
        channel.write_high_next = false;
        LoadCount(index, channel.write_latch | (uint32_t{value} << 8));
      }
      break;
  }
}

uint8_t IntervalTimer::ReadCount(int index) {
  Channel& channel = channels_[index];
  if (channel.status_latched) {
    channel.status_latched = false;
    return channel.latched_status;
  }
  const uint16_t count =
      channel.latched ? channel.latched_count : static_cast<uint16_t>(CountFor(channel));
  uint8_t byte = 0;
  switch (channel.access) {
    case Access::kLow:
      byte = static_cast<uint8_t>(count);
      channel.latched = false;
      break;
    case Access::kHigh:
      byte = static_cast<uint8_t>(count >> 8);
      channel.latched = false;
      break;
    default:
      byte = static_cast<uint8_t>(channel.read_high_next ? count >> 8 : count);
      if (channel.read_high_next) channel.latched = false;
      channel.read_high_next = !channel.read_high_next;
      break;
  }
  return byte;
}

void IntervalTimer::SetGate2(bool gate) {
  Channel& channel = channels_[2];
  if (gate == channel.gate) return;
  channel.gate = gate;
  if (!channel.counting) return;
  const MachineTime now = machine_.clock().Now();
  if (!gate) {
    // Modes 0 and 4 pause; the others stop and restart on the next rising edge.
    channel.elapsed_before = (channel.mode == 0 || channel.mode == 4) ? ElapsedClocks(channel) : 0;
    channel.frozen = true;
    return;
  }
  if (channel.mode != 0 && channel.mode != 4) channel.elapsed_before = 0;
  channel.start = now;
  channel.frozen = false;
}

uint8_t IntervalTimer::ReadPort8(uint16_t port) {
  if (port == 0x61) {
    const bool refresh = (machine_.clock().Now() / kRefreshToggle) & 1;
    return static_cast<uint8_t>((port_b_ & 0x0F) | (refresh ? 0x10 : 0) |
                                (OutputFor(channels_[2]) ? 0x20 : 0));
  }
  if (port == 0x43) return 0xFF;  // the control register cannot be read
  return ReadCount(port - 0x40);
}

void IntervalTimer::WritePort8(uint16_t port, uint8_t value) {
  if (port == 0x61) {
    port_b_ = static_cast<uint8_t>(value & 0x0F);
    SetGate2((value & 0x01) != 0);
    return;
  }
  if (port == 0x43) {
    WriteControl(value);
  } else {
    WriteCount(port - 0x40, value);
  }
}

}  // namespace pc
