#pragma once
// The test harness: program code on a headless machine with a stepped clock.
// A test types keys into it, runs it until it returns, exits through DosExit
// or runs out of machine time, and reads what it left on the screen: text
// cells and attributes, the rendered frame, the palette, a PNG screenshot.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/input/host_input.h"
#include "platform/input/typed_keys.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/video_frame.h"

namespace pc {

class Harness : private ClockClient {
 public:
  // The machine is always stepped and headless (SteppedSettings of settings).
  explicit Harness(const MachineSettings& settings = SteppedSettings());
  ~Harness() override;
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Machine& machine() { return *machine_; }

  // --- keys in ----------------------------------------------------------------
  // Typed keys go in one at a time: the next when the program has taken the
  // previous one from the BIOS queue (checked every millisecond of machine time).
  void TypeKey(HostKey key, uint8_t modifiers = 0);
  void TypeKeystroke(uint16_t keystroke);
  // Printable ASCII as a US keyboard types it ("A" with Shift), '\r' as Enter,
  // '\x1b' as Escape, '\b' as Backspace, '\t' as Tab.
  void TypeText(std::string_view text);
  // A key pressed at a machine time, whether or not the queue is empty.
  void TypeKeyAt(MachineTime when, HostKey key, uint8_t modifiers = 0);
  size_t KeysWaiting() const { return typed_.size() + timed_.size(); }

  // --- running ------------------------------------------------------------------
  enum class End { kReturned, kExited, kTimedOut };
  struct Result {
    End end = End::kReturned;
    int exit_code = 0;     // the program's return value or DosExit's code
    MachineTime time = 0;  // machine time at the end
  };
  // Machine time after which a run is stopped (counted from the start of the run).
  void SetTimeLimit(MachineTime limit) { time_limit_ = limit; }
  Result Run(const std::function<int()>& program);
  // Lets machine time pass without program code (keys are still delivered).
  void Advance(MachineTime duration);

  // --- screen out ---------------------------------------------------------------
  int TextColumns() const;
  int TextRows() const;
  uint8_t TextCharacter(int row, int column) const;
  uint8_t TextAttribute(int row, int column) const;
  // A row of characters with trailing spaces removed.
  std::string TextRow(int row) const;
  // The whole text screen, rows joined by '\n' (for golden comparisons).
  std::string TextScreen() const;
  VideoFrame Frame() const;
  // The card's video memory (the 256-colour framebuffer of the graphics modes).
  std::span<const uint8_t> VideoMemory() const;
  // DAC entry as the program set it, 6-bit components.
  void Palette(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) const;
  bool SaveScreenshot(const std::string& path) const;
  // What the program wrote to standard output (the console's host copy).
  const std::string& ConsoleOutput() const { return console_output_; }

 private:
  struct TimedKey {
    MachineTime when = 0;
    HostKey key = HostKey::kNone;
    uint8_t modifiers = 0;
  };
  void OnClockEvent(uint32_t tag) override;
  void DeliverKeys();

  std::unique_ptr<Machine> machine_;
  TypedKeys typed_;
  std::deque<TimedKey> timed_;
  MachineTime time_limit_ = 600 * kNanosecondsPerSecond;
  MachineTime deadline_ = 0;
  bool running_ = false;
  std::string console_output_;
};

}  // namespace pc
