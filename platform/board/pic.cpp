#include "platform/board/pic.h"

#include <array>
#include <bit>

#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace pc {

namespace {

// One 8259A. Registers as the data sheet names them: IRR (requests), ISR (in
// service), IMR (mask). Priorities rotate from lowest_priority + 1 (IR0 after
// a reset).
struct Controller8259 {
  uint8_t request = 0;      // IRR
  uint8_t in_service = 0;   // ISR
  uint8_t mask = 0xFF;      // IMR
  uint8_t line_levels = 0;  // current input levels, for edge detection
  uint8_t vector_base = 0x08;
  uint8_t lowest_priority = 7;
  bool auto_eoi = false;
  bool rotate_in_auto_eoi = false;
  bool special_mask = false;
  bool read_in_service = false;  // OCW3: port reads give ISR instead of IRR
  bool poll_pending = false;     // OCW3 poll command: the next read acknowledges
  bool single = false;           // ICW1: no cascade, no ICW3
  // Initialisation sequence: which ICW the data port expects next (0 = none).
  int expecting_icw = 0;
  bool needs_icw4 = false;

  // Bits moved so that bit 0 is the line of highest priority (the one after
  // lowest_priority), bit 7 the lowest: priorities are then bit positions.
  uint8_t Ranked(uint8_t bits) const {
    const int first = (lowest_priority + 1) & 7;
    return static_cast<uint8_t>(bits >> first | bits << (8 - first));
  }
  int LineOfRank(int rank) const { return (lowest_priority + 1 + rank) & 7; }
  int HighestInService() const {
    const uint8_t ranked = Ranked(in_service);
    return ranked != 0 ? LineOfRank(std::countr_zero(ranked)) : -1;
  }
  // The request the controller would present: unmasked, and above every
  // line in service (in special mask mode only masked service lines block).
  int PendingLine(uint8_t extra_request = 0) const {
    const uint8_t candidates = static_cast<uint8_t>((request | extra_request) & ~mask);
    if (candidates == 0) return -1;
    const uint8_t blocking = special_mask ? static_cast<uint8_t>(in_service & mask) : in_service;
    const int first = std::countr_zero(Ranked(candidates));
    // A line of higher or equal priority in service holds it back.
    if (std::countr_zero(Ranked(blocking)) <= first) return -1;
    return LineOfRank(first);
  }
  void EndOfInterrupt(int line, bool rotate) {
    if (line < 0) return;
    in_service = static_cast<uint8_t>(in_service & ~(1 << line));
    if (rotate) lowest_priority = static_cast<uint8_t>(line);
  }
  void Acknowledged(int line) {
    request = static_cast<uint8_t>(request & ~(1 << line));
    if (auto_eoi) {
      if (rotate_in_auto_eoi) lowest_priority = static_cast<uint8_t>(line);
    } else {
      in_service = static_cast<uint8_t>(in_service | (1 << line));
    }
  }
  // Returns whether a request was added (a rising edge on a line not yet requesting).
  bool SetLine(int line, bool high) {
    const uint8_t bit = static_cast<uint8_t>(1 << line);
    const uint8_t before = request;
    if (high && !(line_levels & bit)) request |= bit;  // rising edge
    line_levels = high ? (line_levels | bit) : static_cast<uint8_t>(line_levels & ~bit);
    return request != before;
  }

  void WriteCommand(uint8_t value);
  void WriteData(uint8_t value);
  uint8_t ReadCommand(int polled_line);
  uint8_t ReadData() const { return mask; }
};

void Controller8259::WriteCommand(uint8_t value) {
  if (value & 0x10) {
    // ICW1: starts initialisation. Clears the mask, the service register
    // and the priority rotation; reads return IRR again.
    single = (value & 0x02) != 0;
    needs_icw4 = (value & 0x01) != 0;
    expecting_icw = 2;
    mask = 0;
    in_service = 0;
    request = 0;
    lowest_priority = 7;
    special_mask = false;
    read_in_service = false;
    auto_eoi = false;
    rotate_in_auto_eoi = false;
    return;
  }
  if (value & 0x08) {
    // OCW3.
    if (value & 0x04) poll_pending = true;
    if ((value & 0x02) != 0) read_in_service = (value & 0x01) != 0;
    if (value & 0x40) special_mask = (value & 0x20) != 0;
    return;
  }
  // OCW2: end of interrupt and priority commands.
  const int level = value & 0x07;
  switch (value >> 5) {
    case 0: rotate_in_auto_eoi = false; break;                     // rotate in auto-EOI mode off
    case 4: rotate_in_auto_eoi = true; break;                      // rotate in auto-EOI mode on
    case 1: EndOfInterrupt(HighestInService(), false); break;      // non-specific EOI
    case 5: EndOfInterrupt(HighestInService(), true); break;       // rotate on non-specific EOI
    case 3: EndOfInterrupt(level, false); break;                   // specific EOI
    case 7: EndOfInterrupt(level, true); break;                    // rotate on specific EOI
    case 6: lowest_priority = static_cast<uint8_t>(level); break;  // set priority
    default: break;                                                // 2: no operation
  }
}

void Controller8259::WriteData(uint8_t value) {
  switch (expecting_icw) {
    case 2:
      vector_base = static_cast<uint8_t>(value & 0xF8);
      expecting_icw = single ? (needs_icw4 ? 4 : 0) : 3;
      return;
    case 3:  // cascade wiring: fixed on an AT
      expecting_icw = needs_icw4 ? 4 : 0;
      return;
    case 4:
      auto_eoi = (value & 0x02) != 0;
      expecting_icw = 0;
      return;
    default: mask = value;  // OCW1
  }
}

// A read of the command port answers a pending poll command (with the line
// the poll found, acknowledged) or shows IRR or ISR as OCW3 chose.
uint8_t Controller8259::ReadCommand(int polled_line) {
  if (poll_pending) {
    poll_pending = false;
    if (polled_line < 0) return 0;
    Acknowledged(polled_line);
    return static_cast<uint8_t>(0x80 | polled_line);
  }
  return read_in_service ? in_service : request;
}

constexpr int kCascadeLine = 2;
constexpr uint8_t kNonSpecificEoi = 0x20;  // OCW2 command 1, level 0

}  // namespace

struct InterruptControllers::State : PortDevice {
  explicit State(InterruptControllers& controllers)
      : owner(controllers), master_ports(0x20, 0x21, *this), slave_ports(0xA0, 0xA1, *this) {
    slave.vector_base = 0x70;
  }

  uint8_t ReadPort8(uint16_t port) override {
    Controller8259& chip = (port & 0x80) ? slave : master;
    if (port & 1) return chip.ReadData();
    if (owner.stale_) Refresh();
    const uint8_t value = chip.ReadCommand(&chip == &slave ? slave_line : master_line);
    owner.stale_ = true;  // a poll acknowledges
    return value;
  }
  void WritePort8(uint16_t port, uint8_t value) override {
    Controller8259& chip = (port & 0x80) ? slave : master;
    // The non-specific EOI every handler ends with: with nothing in service
    // (the slave's, after an interrupt on the master) nothing changes.
    if (!(port & 1) && value == kNonSpecificEoi) {
      const int line = chip.HighestInService();
      if (line < 0) return;
      chip.EndOfInterrupt(line, false);
      owner.stale_ = true;
      return;
    }
    if (port & 1) {
      chip.WriteData(value);
    } else {
      chip.WriteCommand(value);
    }
    owner.stale_ = true;
  }
  // The lines each controller would present. The slave's output is the
  // master's IRQ 2 input.
  void Refresh() {
    slave_line = slave.PendingLine();
    master_line = master.PendingLine(slave_line >= 0 ? uint8_t{1 << kCascadeLine} : uint8_t{0});
    owner.pending_ = master_line >= 0;
    owner.stale_ = false;
  }

  InterruptControllers& owner;
  int master_line = -1;
  int slave_line = -1;
  Controller8259 master;
  Controller8259 slave;
  PortRange master_ports;
  PortRange slave_ports;
};

// The controllers come up uninitialised; the BIOS programs them (Bios).
InterruptControllers::InterruptControllers(Machine&) : state_(std::make_unique<State>(*this)) {}

InterruptControllers::~InterruptControllers() = default;

// Only a new request can change what is pending.
void InterruptControllers::RaiseIrq(uint8_t line) {
  State& state = *state_;
  const bool requested = line < 8    ? state.master.SetLine(line, true)
                         : line < 16 ? state.slave.SetLine(line - 8, true)
                                     : false;
  if (requested) stale_ = true;
}

// A falling edge requests nothing, so what is pending stays as it is.
void InterruptControllers::LowerIrq(uint8_t line) {
  if (line < 8) {
    state_->master.SetLine(line, false);
  } else if (line < 16) {
    state_->slave.SetLine(line - 8, false);
  }
}

void InterruptControllers::Refresh() { state_->Refresh(); }

uint8_t InterruptControllers::AcknowledgeInterrupt() {
  State& state = *state_;
  if (stale_) state.Refresh();
  const int line = state.master_line;
  if (line < 0) return static_cast<uint8_t>(state.master.vector_base + 7);  // spurious IRQ 7
  const int slave_line = state.slave_line;
  if (line == kCascadeLine && !state.master.single && slave_line >= 0) {
    state.master.Acknowledged(kCascadeLine);
    state.slave.Acknowledged(slave_line);
    stale_ = true;
    return static_cast<uint8_t>(state.slave.vector_base + slave_line);
  }
  state.master.Acknowledged(line);
  stale_ = true;
  return static_cast<uint8_t>(state.master.vector_base + line);
}

uint8_t InterruptControllers::MasterMask() const { return state_->master.mask; }
uint8_t InterruptControllers::SlaveMask() const { return state_->slave.mask; }
uint8_t InterruptControllers::MasterInService() const { return state_->master.in_service; }
uint8_t InterruptControllers::SlaveInService() const { return state_->slave.in_service; }

}  // namespace pc
