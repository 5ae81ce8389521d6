#pragma once
// Keys typed as a user types them, for whatever feeds the machine without a
// keyboard (the test harness, machine scripts): one key at a time, the next
// once the program has taken the previous one from the BIOS queue. And the
// names scripts give keys ("Enter", "PgDn", "Alt+E", "Ctrl+F1", "a", "(").
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/input/host_input.h"

namespace pc {

class KeyboardDevice;

// The US keyboard key and Shift state that type a printable ASCII character
// (or '\r' Enter, '\x1b' Escape, '\b' Backspace, '\t' Tab); false for others.
bool KeyForCharacter(char character, HostKey& key, uint8_t& modifiers);

// A key by name: an optional chain of "Alt+", "Ctrl+" and "Shift+" (any
// case), then a key name (Enter, Escape, Tab, Backspace, Space, Insert,
// Delete, Home, End, PgUp, PgDn, Up, Down, Left, Right, F1 to F12; any case)
// or one printable character, typed as a US keyboard types it; with Ctrl or
// Alt a letter is its key whatever its case. False for anything else.
bool ParseKeyName(std::string_view name, HostKey& key, uint8_t& modifiers);

class TypedKeys {
 public:
  // Pressed and released.
  void Key(HostKey key, uint8_t modifiers);
  // A BIOS keystroke (scan code high, ASCII low) straight into the queue.
  void Keystroke(uint16_t keystroke);
  // Each character as KeyForCharacter types it; a character no key makes
  // goes in as its ASCII code with scan code 0.
  void Text(std::string_view text);

  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }

  // Machine side, with the processor held: the next key goes in when the
  // BIOS queue is empty. True when one went in.
  bool Deliver(KeyboardDevice& keyboard);

 private:
  struct Typed {
    bool is_keystroke = false;
    HostKey key = HostKey::kNone;
    uint8_t modifiers = 0;
    uint16_t keystroke = 0;
  };
  std::deque<Typed> waiting_;
};

}  // namespace pc
