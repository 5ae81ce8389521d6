#include "platform/gf1/gf1.h"

#include <algorithm>

#include "platform/gf1/private/gf1_device.h"
#include "platform/machine/machine.h"

namespace pc {

Gf1Card::Gf1Card(Machine& machine) : device_(std::make_unique<gf1::Device>(machine)) {}

Gf1Card::~Gf1Card() = default;

uint16_t Gf1Card::base_port() const { return device_->base_port(); }

double Gf1Card::OutputRateHz() const { return device_->OutputRateHz(); }

namespace gf1 {

namespace {

constexpr MachineTime kTimer1TickNs = 80'000;
constexpr MachineTime kTimer2TickNs = 320'000;
constexpr uint32_t kDramBankBytes = 0x40000;

// Cards hold one to four 256 KiB banks.
uint32_t InstalledDram(uint32_t requested_bytes) {
  const uint32_t banks = std::clamp<uint32_t>(requested_bytes / kDramBankBytes, 1, 4);
  return banks * kDramBankBytes;
}

}  // namespace

// Power-on: the GF1 is held in reset, the latches are unprogrammed and the
// mix control has line in and line out off with the latches enabled.
Device::Device(Machine& machine)
    : machine_(machine),
      base_port_(machine.settings().card_port),
      dram_(kDramBytes + kDramPaddingBytes),
      dram_installed_bytes_(InstalledDram(machine.settings().card_dram_bytes)),
      fault_(machine.settings().card_fault),
      bad_dram_byte_(machine.settings().card_bad_dram_byte.value_or(kNoBadByte)),
      low_ports_(base_port_, static_cast<uint16_t>(base_port_ + 0x0F), *this),
      high_ports_(static_cast<uint16_t>(base_port_ + 0x100),
                  static_cast<uint16_t>(base_port_ + 0x107), *this) {
  if (bad_dram_byte_ < dram_installed_bytes_) dram_[bad_dram_byte_] = 0xFF;
  timers_[0].tick_ns = kTimer1TickNs;
  timers_[1].tick_ns = kTimer2TickNs;
  UpdateLineMasks();
  EnterReset();
  rendered_slots_ = SlotsAt(machine_.clock().Now());
  machine_.clock().AddStream(*this);
}

// The card goes with the machine's other devices, so it leaves its IRQ lines
// to the interrupt controllers that are torn down after it.
Device::~Device() {
  StopTimers();
  machine_.clock().RemoveStream(*this);
}

}  // namespace gf1
}  // namespace pc
