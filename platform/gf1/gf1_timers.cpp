// The card's interrupt sources and lines, and timers 1 and 2 (80 and 320 us
// ticks) on the machine clock.
#include <algorithm>
#include <bit>

#include "platform/board/pic.h"
#include "platform/gf1/private/gf1_device.h"
#include "platform/machine/machine.h"

namespace pc::gf1 {

namespace {

// IRQ latch codes. Code 1 is the ISA bus's IRQ2 pin, which an AT routes to IRQ 9.
constexpr std::array<uint8_t, 8> kIrqLineOfCode = {0, 9, 5, 3, 7, 11, 12, 15};

constexpr uint32_t TimerTag(int index) { return static_cast<uint32_t>(index + 1); }

}  // namespace

void Device::NoteVoiceIrqs(uint32_t number) {
  const uint32_t bit = 1u << number;
  wave_irq_voices_ =
      voices_[number].wave_irq_pending ? wave_irq_voices_ | bit : wave_irq_voices_ & ~bit;
  ramp_irq_voices_ =
      voices_[number].ramp_irq_pending ? ramp_irq_voices_ | bit : ramp_irq_voices_ & ~bit;
  irq_enabled_voices_ =
      voices_[number].MayRaiseIrq() ? irq_enabled_voices_ | bit : irq_enabled_voices_ & ~bit;
}

// Register 0x0E takes 1..32 voices. Below 14 a GF1 runs its frames faster
// still, except that one or two voices take the time of three or four.
void Device::SetActiveVoices(uint8_t code) {
  active_voices_code_ = code & 0x1F;
  const uint32_t requested = active_voices_code_ + 1u;
  serviced_voices_ = requested < 3 ? requested + 2 : requested;
  serviced_mask_ = serviced_voices_ >= kVoiceCount ? ~0u : (1u << serviced_voices_) - 1;
}

// The card drives a line as a level while a source is pending and its latches
// are enabled; the 8259 sees the rising edge. MIDI uses channel 2's line
// unless the two are combined.
void Device::UpdateLineMasks() {
  const bool combined = (mix_control_ & kMixCombineIrqs) || (irq_latch_ & 0x40);
  const bool enabled = mix_control_ & kMixLatchesEnabled;
  const uint8_t synth_line = kIrqLineOfCode[irq_latch_ & 7];
  const uint8_t midi_line = combined ? synth_line : kIrqLineOfCode[(irq_latch_ >> 3) & 7];
  synth_lines_ = enabled && synth_line != 0 ? 1u << synth_line : 0;
  midi_lines_ = enabled && midi_line != 0 ? 1u << midi_line : 0;
}

// Lines that go low first, then those that go high, each from line 1 up.
void Device::ChangeIrqLines(uint32_t wanted) {
  const uint32_t raised = raised_lines_;
  if (pic_ == nullptr) pic_ = &machine_.pic();
  InterruptControllers& pic = *pic_;
  for (uint32_t lowered = raised & ~wanted; lowered != 0; lowered &= lowered - 1) {
    pic.LowerIrq(static_cast<uint8_t>(std::countr_zero(lowered)));
  }
  for (uint32_t rising = wanted & ~raised; rising != 0; rising &= rising - 1) {
    pic.RaiseIrq(static_cast<uint8_t>(std::countr_zero(rising)));
  }
  raised_lines_ = wanted;
}

// A timer counts up from its preload once per tick and expires as it passes
// 0xFF, reloading the preload (which a write to 0x46/0x47 changes for the
// next period). Starting it begins a full period.
void Device::SetTimerRunning(int index, bool run) {
  Timer& timer = timers_[static_cast<size_t>(index)];
  if (run == timer.running) return;
  timer.running = run;
  if (run) {
    timer.next_expiry = machine_.clock().Now() + timer.PeriodNs();
    machine_.clock().Schedule(timer.next_expiry, *this, TimerTag(index));
  } else {
    machine_.clock().Cancel(*this, TimerTag(index));
  }
}

void Device::StopTimers() {
  for (int index = 0; index < 2; ++index) {
    Timer& timer = timers_[static_cast<size_t>(index)];
    machine_.clock().Cancel(*this, TimerTag(index));
    timer.running = false;
    timer.masked = false;
    timer.expired = false;
    timer.irq_pending = false;
  }
}

// Clearing a timer's enable also clears its pending IRQ, which is how
// handlers acknowledge it.
void Device::WriteTimerControl(uint8_t value) {
  timer_control_ = value;
  if (!(value & kTimer1IrqEnable)) timers_[0].irq_pending = false;
  if (!(value & kTimer2IrqEnable)) timers_[1].irq_pending = false;
  UpdateIrqLines();
}

// The expiry flag at base + 8 and the IRQ are independent: a masked timer
// still interrupts when its IRQ is enabled.
void Device::OnClockEvent(uint32_t tag) {
  if (tag < 1 || tag > 2) return;
  const int index = static_cast<int>(tag) - 1;
  Timer& timer = timers_[static_cast<size_t>(index)];
  if (!timer.running) return;
  if (!timer.masked) timer.expired = true;
  if (timer_control_ & (index == 0 ? kTimer1IrqEnable : kTimer2IrqEnable)) timer.irq_pending = true;
  timer.next_expiry += timer.PeriodNs();
  machine_.clock().Schedule(timer.next_expiry, *this, tag);
  UpdateIrqLines();
}

}  // namespace pc::gf1
