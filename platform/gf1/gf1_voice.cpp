// A voice's two engines: the control bytes of registers 0x00 and 0x0D, what
// the address engine does at a boundary and one step of the volume ramp.
#include "platform/gf1/private/gf1_voice.h"

#include <algorithm>

namespace pc::gf1 {

uint8_t Voice::ControlByte() const {
  return static_cast<uint8_t>(stopped | stop_requested << 1 | sixteen_bit << 2 | loop_enabled << 3 |
                              bidirectional << 4 | wave_irq_enabled << 5 | decreasing << 6 |
                              wave_irq_pending << 7);
}

// Bit 7 of a write sets the pending IRQ only together with the IRQ enable;
// any write without both clears it (how drivers acknowledge a voice).
void Voice::SetControlByte(uint8_t value) {
  stopped = value & 0x01;
  stop_requested = value & 0x02;
  sixteen_bit = value & 0x04;
  loop_enabled = value & 0x08;
  bidirectional = value & 0x10;
  wave_irq_enabled = value & 0x20;
  decreasing = value & 0x40;
  wave_irq_pending = (value & 0xA0) == 0xA0;
}

uint8_t Voice::RampControlByte() const {
  return static_cast<uint8_t>(ramp_stopped | ramp_stop_requested << 1 | rollover << 2 |
                              ramp_loop << 3 | ramp_bidirectional << 4 | ramp_irq_enabled << 5 |
                              ramp_decreasing << 6 | ramp_irq_pending << 7);
}

void Voice::SetRampControlByte(uint8_t value) {
  ramp_stopped = value & 0x01;
  ramp_stop_requested = value & 0x02;
  rollover = value & 0x04;
  ramp_loop = value & 0x08;
  ramp_bidirectional = value & 0x10;
  ramp_irq_enabled = value & 0x20;
  ramp_decreasing = value & 0x40;
  ramp_irq_pending = (value & 0xA0) == 0xA0;
  ramp_frames = 0;
}

// A loop takes precedence over rollover; rollover only interrupts.
void Voice::ReachBoundary(uint32_t overshoot) {
  if (wave_irq_enabled) wave_irq_pending = true;
  if (loop_enabled) {
    if (bidirectional) decreasing = !decreasing;
    position_20_9 = (decreasing ? end_20_9 - overshoot : start_20_9 + overshoot) & kPositionMask;
  } else if (!rollover) {
    stopped = true;
    position_20_9 = decreasing ? start_20_9 : end_20_9;
  }
}

void Voice::ReraiseBoundaryIrq() {
  if (!wave_irq_enabled) return;
  if (decreasing ? position_20_9 <= start_20_9 : position_20_9 >= end_20_9) wave_irq_pending = true;
}

// Whole steps of (rate & 63) toward the end value going up and the start
// value going down; the overshoot carries into a loop.
void Voice::ApplyRampStep() {
  const int step = ramp_rate & 63;
  const int low = ramp_start << 4;
  const int high = ramp_end << 4;
  int volume = volume_12;
  int overshoot = 0;
  if (!ramp_decreasing) {
    volume += step;
    if (volume < high) {
      volume_12 = static_cast<uint16_t>(std::min(volume, kVolumeMax));
      return;
    }
    overshoot = volume - high;
  } else {
    volume -= step;
    if (volume > low) {
      volume_12 = static_cast<uint16_t>(std::max(volume, 0));
      return;
    }
    overshoot = low - volume;
  }
  if (ramp_irq_enabled) ramp_irq_pending = true;
  if (ramp_loop) {
    if (ramp_bidirectional) ramp_decreasing = !ramp_decreasing;
    volume = ramp_decreasing ? high - overshoot : low + overshoot;
  } else {
    ramp_stopped = true;
    volume = ramp_decreasing ? low : high;
  }
  volume_12 = static_cast<uint16_t>(std::clamp(volume, 0, kVolumeMax));
}

}  // namespace pc::gf1
