/*
 * Runs a program function on a stepped, headless machine and reports how it ended. The pulse is a
 * clock event that schedules itself again every millisecond of machine time; it delivers waiting
 * keys and, during a run, checks the deadline. An early end travels as an exception from the exit
 * hook or the clock event up to Run, which turns it into a Result. The screen readers take the
 * text layout from the BIOS data area on each call, so they follow mode changes.
 */
#include "platform/testing/harness.h"

#include <cstdio>

#include "platform/board/bios.h"
#include "platform/dos/dos.h"
#include "platform/input/keyboard_device.h"
#include "platform/machine/devices.h"
#include "platform/machine/front_end.h"
#include "platform/machine/memory.h"
#include "platform/video/png_file.h"
#include "platform/video/video.h"
#include "platform/video/video_card.h"

namespace pc {

namespace {

constexpr uint32_t kKeyTag = 1;
constexpr MachineTime kKeyCheck = kNanosecondsPerMillisecond;

// How a run ends from deep inside program code: DosExit and the time limit
// unwind back to Run.
struct ProgramExit {
  int exit_code = 0;
};
struct ProgramTimeout {};

// Throwing unwinds the program's stack frames, so their destructors run before Run sees the exit
// code.
[[noreturn]] void ExitToHarness(uint8_t exit_code) { throw ProgramExit{exit_code}; }

void CollectConsole(std::string_view text, void* context) {
  static_cast<std::string*>(context)->append(text);
}

}  // namespace

Harness::Harness(const MachineSettings& settings) {
  machine_ = std::make_unique<Machine>(SteppedSettings(settings));
  ConsoleSetHostSink(CollectConsole, &console_output_);
  machine_->clock().Schedule(machine_->clock().Now() + kKeyCheck, *this, kKeyTag);
}

Harness::~Harness() {
  // The clock belongs to the machine, so the event is cancelled while the machine still exists.
  machine_->clock().Cancel(*this, kKeyTag);
  // Reset explicitly, because console_output_ is declared after machine_ and would otherwise be
  // destroyed first, while the console sink still points to it.
  machine_.reset();
}

void Harness::TypeKey(HostKey key, uint8_t modifiers) { typed_.Key(key, modifiers); }

void Harness::TypeKeystroke(uint16_t keystroke) { typed_.Keystroke(keystroke); }

void Harness::TypeText(std::string_view text) { typed_.Text(text); }

void Harness::TypeKeyAt(MachineTime when, HostKey key, uint8_t modifiers) {
  // Keeps the queue sorted by time; a key with the same time goes after the earlier ones, so calls
  // keep their order.
  auto at = timed_.begin();
  while (at != timed_.end() && at->when <= when) ++at;
  timed_.insert(at, {when, key, modifiers});
}

void Harness::DeliverKeys() {
  const MachineTime now = machine_->clock().Now();
  // The queue is sorted, so the first key still in the future ends the loop.
  while (!timed_.empty() && timed_.front().when <= now) {
    KeyboardPressKey(timed_.front().key, timed_.front().modifiers);
    timed_.pop_front();
  }
  typed_.Deliver(*machine_->devices().keyboard);
}

void Harness::OnClockEvent(uint32_t tag) {
  if (tag != kKeyTag) return;
  // Scheduled again before anything can throw, so the pulse survives a timeout and a later Run or
  // Advance still has it.
  machine_->clock().Schedule(machine_->clock().Now() + kKeyCheck, *this, kKeyTag);
  DeliverKeys();
  // Outside a run the deadline is ignored, so Advance may pass it.
  if (running_ && machine_->clock().Now() >= deadline_) throw ProgramTimeout{};
}

Harness::Result Harness::Run(const std::function<int()>& program) {
  Result result;
  deadline_ = machine_->clock().Now() + time_limit_;
  running_ = true;
  SetExitHook(ExitToHarness);
  try {
    result.exit_code = program();
    result.end = End::kReturned;
  } catch (const ProgramExit& exit) {
    result.end = End::kExited;
    result.exit_code = exit.exit_code;
  } catch (const ProgramTimeout&) {
    result.end = End::kTimedOut;
  }
  // Reached after a return, an exit and a timeout alike, so the hook does not outlast the run.
  SetExitHook(nullptr);
  running_ = false;
  // A run that ended inside a handler leaves the processor as after an IRET.
  if (!machine_->interrupts_enabled()) machine_->set_interrupt_flag(true);
  result.time = machine_->clock().Now();
  return result;
}

void Harness::Advance(MachineTime duration) { machine_->AdvanceBy(duration); }

int Harness::TextColumns() const {
  const int columns = BdaRead16(bda::kColumns);
  // A column count outside 1 to 132 is taken as unset and read as 80.
  return columns > 0 && columns <= 132 ? columns : 80;
}

int Harness::TextRows() const {
  // The BIOS stores the last row's number: 24 means 25 rows.
  const int rows = BdaRead8(bda::kRowsMinusOne) + 1;
  return rows >= 2 && rows <= 60 ? rows : 25;
}

uint8_t Harness::TextCharacter(int row, int column) const {
  // A cell is two bytes, character then attribute. With 80 columns, row 1, column 2 lies (80 + 2)
  // * 2 = 164 bytes into the page.
  const uint16_t offset =
      static_cast<uint16_t>(BdaRead16(bda::kPageOffset) + (row * TextColumns() + column) * 2);
  return *FarPtr(0xB800, offset);
}

uint8_t Harness::TextAttribute(int row, int column) const {
  const uint16_t offset =
      static_cast<uint16_t>(BdaRead16(bda::kPageOffset) + (row * TextColumns() + column) * 2 + 1);
  return *FarPtr(0xB800, offset);
}

std::string Harness::TextRow(int row) const {
  std::string text;
  for (int column = 0; column < TextColumns(); ++column)
    text += static_cast<char>(TextCharacter(row, column));
  const auto end = text.find_last_not_of(' ');
  // A row of only spaces has no last character to keep and gives an empty string.
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Harness::TextScreen() const {
  std::string screen;
  for (int row = 0; row < TextRows(); ++row) {
    screen += TextRow(row);
    screen += '\n';
  }
  return screen;
}

VideoFrame Harness::Frame() const {
  VideoFrame frame;
  RenderVideoFrame(frame);
  return frame;
}

std::span<const uint8_t> Harness::VideoMemory() const { return CurrentVideoCard().video_memory(); }

void Harness::Palette(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) const {
  VideoGetDacRegister(index, red, green, blue);
}

bool Harness::SaveScreenshot(const std::string& path) const { return SavePng(path, Frame()); }

}  // namespace pc
