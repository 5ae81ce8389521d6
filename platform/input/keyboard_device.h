#pragma once
// The keyboard on the machine's side: host events into the BIOS data area.
#include <cstdint>
#include <memory>

#include "platform/input/host_input.h"

namespace pc {

class Machine;

// Machine side: moves host events into the BIOS data area (queue and shift
// flags) whenever the program looks at the keyboard.
class KeyboardDevice {
 public:
  explicit KeyboardDevice(Machine& machine);
  ~KeyboardDevice();
  KeyboardDevice(const KeyboardDevice&) = delete;
  KeyboardDevice& operator=(const KeyboardDevice&) = delete;

  // Takes waiting host events while the queue has room.
  void Drain();
  bool QueueEmpty() const;
  // Removes and returns the oldest keystroke (function 10h form), 0 if none.
  uint16_t TakeKeystroke();
  // Counts an empty poll; waits for idle when polls come close together.
  void IdlePoll();

 private:
  struct Pressed;
  bool PutKeystroke(uint16_t keystroke);
  void UpdateFlags(HostKey key, bool pressed, uint8_t modifiers);
  void Break();

  Machine& machine_;
  std::unique_ptr<Pressed> pressed_;
  bool has_last_empty_poll_ = false;
  uint64_t last_empty_poll_ns_ = 0;
};

}  // namespace pc
