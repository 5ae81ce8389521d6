#pragma once
// The 8254 programmable interval timer (ports 40h-43h) and the system
// control port B (61h). Channel 0 drives IRQ 0 (18.2 Hz after the BIOS
// set-up), channel 2 is gated by port 61h bit 0 and drives the speaker.
// Counting follows the machine clock at 1,193,182 Hz.
#include <array>
#include <cstdint>

#include "platform/machine/clock.h"
#include "platform/machine/ports.h"

namespace pc {

class Machine;

constexpr uint32_t kPitInputHz = 1'193'182;

class IntervalTimer : public PortDevice, public ClockClient {
 public:
  explicit IntervalTimer(Machine& machine);
  ~IntervalTimer() override;
  IntervalTimer(const IntervalTimer&) = delete;
  IntervalTimer& operator=(const IntervalTimer&) = delete;

  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;
  void OnClockEvent(uint32_t tag) override;

 private:
  enum class Access : uint8_t { kLatch = 0, kLow = 1, kHigh = 2, kLowHigh = 3 };
  struct Channel {
    uint8_t mode = 3;
    bool bcd = false;
    Access access = Access::kLowHigh;
    uint32_t reload = 0x10000;  // the written count; 0 stands for 65536
    uint16_t write_latch = 0;   // low byte waiting for the high byte
    bool write_high_next = false;
    bool read_high_next = false;
    bool latched = false;
    uint16_t latched_count = 0;
    bool status_latched = false;
    uint8_t latched_status = 0;
    bool counting = false;  // a count has been written since the control word
    bool gate = true;
    MachineTime start = 0;        // when counting started from reload
    uint32_t pending_reload = 0;  // modes 2 and 3: a new count for the next period
    // Clocks counted before start (a gate that went low in mode 0 or 4
    // holds the count: counting then resumes from here).
    uint64_t elapsed_before = 0;
    bool frozen = false;
  };

  uint64_t ElapsedClocks(const Channel& channel) const;
  uint32_t CountFor(const Channel& channel) const;
  bool OutputFor(const Channel& channel) const;
  void WriteControl(uint8_t value);
  void WriteCount(int index, uint8_t value);
  uint8_t ReadCount(int index);
  void LoadCount(int index, uint32_t count);
  void ScheduleChannel0();
  void SetGate2(bool gate);

  Machine& machine_;
  std::array<Channel, 3> channels_{};
  uint8_t port_b_ = 0;
  uint64_t channel0_periods_ = 0;  // periods since channel 0 started
  PortRange timer_ports_;
  PortRange port_b_range_;
};

}  // namespace pc
