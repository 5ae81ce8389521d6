#pragma once
// Keys from a terminal: the bytes it sends (escape sequences for the cursor
// and function keys, control bytes for Ctrl, an Esc prefix for Alt) decoded
// by libtermkey with the terminal's terminfo entry, and each decoded key
// turned into the PC key it stands for.
//
// A terminal sends no key releases and cannot tell some keys apart. Where it
// reports modifiers (xterm's modifyOtherKeys, the CSI u form) Ctrl+Enter and
// Alt+Enter arrive as they are; elsewhere Ctrl+J (the line feed a terminal
// sends for Ctrl+Enter) stands for Ctrl+Enter and Alt+J for Alt+Enter.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/input/host_input.h"

struct TermKey;

namespace pc::host {

// One key as the terminal front end hands it to the keyboard: a PC key with
// its modifiers, or (key kNone) a keystroke for a character no key of a US
// keyboard types, its CP437 code with scan code 0 as Alt and the keypad make
// it. Or, with mouse set, the mouse (xterm's SGR reports): the cell it is
// over (from 0) and the buttons held after the report (kMouseLeft, ...).
struct TerminalKeyPress {
  HostKey key = HostKey::kNone;
  uint8_t modifiers = 0;
  uint16_t keystroke = 0;
  bool mouse = false;
  uint16_t column = 0;
  uint16_t row = 0;
  uint8_t buttons = 0;
  bool operator==(const TerminalKeyPress&) const = default;
};

class TerminalKeys {
 public:
  // term: the terminal's type as TERM names it (its terminfo entry).
  explicit TerminalKeys(const char* term);
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Bytes read from the terminal. Mouse reports are taken out here (libtermkey
  // reads xterm's SGR form as something else), in their place among the keys.
  void Push(std::string_view bytes);
  // The next key, if one is complete. With force, a sequence that might
  // still go on (an Esc alone) is taken as it stands; the caller forces
  // after wait_ms of quiet.
  bool Next(TerminalKeyPress& press, bool force);
  // Whether bytes wait that may be the start of a longer sequence.
  bool Pending() const { return pending_ || !partial_mouse_.empty(); }
  int wait_ms() const;

 private:
  void PushKeys(std::string_view bytes);
  bool NextFromTermkey(TerminalKeyPress& press, bool force);
  // A whole SGR mouse report's parameters and final byte ('M' or 'm').
  void TakeMouse(std::string_view parameters, char final_byte);

  TermKey* termkey_ = nullptr;
  bool pending_ = false;
  std::deque<TerminalKeyPress> ready_;  // keys and mouse reports decoded in order
  std::string partial_mouse_;           // a mouse report cut by the end of a read
  uint8_t buttons_ = 0;
};

}  // namespace pc::host
