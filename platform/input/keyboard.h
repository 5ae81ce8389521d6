#pragma once
// The keyboard of the virtual PC: a US 101/102-key keyboard behind the BIOS
// keystroke queue (interrupt 16h) and the shift flags of the BIOS data area.
//
// Host side: a front end reports key presses and releases as `pc::HostKey`
// values with the host's modifier state; the keyboard translates each press
// into the ASCII code and scan code a real BIOS would queue for it (Ctrl, Alt
// and Shift combinations, the function keys, the cursor block, the keypad).
// These calls are safe from any thread: events wait in a small inbox and reach
// the BIOS queue the next time the program looks at the keyboard.
#include <cstdint>
#include <memory>

namespace pc {

// Every key of a US PC keyboard, named by its legend (not by the character it
// makes, which depends on Shift). The grey cursor block, the keypad keys and
// the right-hand Ctrl/Alt are distinct keys, as they are on the PC.
enum class HostKey : uint8_t {
  // clang-format off
  kNone = 0,
  // Top row.
  kEscape, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kPrintScreen, kScrollLock, kPause,
  // Typewriter block.
  kGrave, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kBackslash,
  kCapsLock, kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kApostrophe, kEnter,
  kLeftShift, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRightShift,
  kLeftCtrl, kLeftAlt, kSpace, kRightAlt, kRightCtrl,
  // The 102nd key of international keyboards (between left Shift and Z).
  kNonUsBackslash,
  // Grey cursor block.
  kInsert, kHome, kPageUp, kDelete, kEnd, kPageDown, kUp, kLeft, kDown, kRight,
  // Numeric keypad.
  kNumLock, kKeypadDivide, kKeypadMultiply, kKeypadMinus, kKeypadPlus, kKeypadEnter,
  kKeypad7, kKeypad8, kKeypad9, kKeypad4, kKeypad5, kKeypad6, kKeypad1, kKeypad2,
  kKeypad3, kKeypad0, kKeypadPeriod,
  kCount
  // clang-format on
};

// Host modifier state at the time of an event (any combination).
enum HostModifier : uint8_t {
  kHostShift = 0x01,
  kHostCtrl = 0x02,
  kHostAlt = 0x04,
  kHostCapsLock = 0x08,  // lock states: the lamp is on
  kHostNumLock = 0x10,
  kHostScrollLock = 0x20,
};

// A key went down (auto-repeat: call again for every repeat). Queues the BIOS
// keystroke it makes, if any, updates the shift flags and wakes a waiting
// foreground. Modifier keys themselves only update the shift flags.
void KeyboardPressKey(HostKey key, uint8_t modifiers);
// A key went up: only the shift flags change.
void KeyboardReleaseKey(HostKey key, uint8_t modifiers);

// The BIOS keystroke a key makes with the given modifiers, in interrupt 16h
// function 10h form (scan code in the high byte, ASCII in the low byte, E0h
// in the low byte for the grey keys), or 0 if it makes none (a modifier, an
// Alt or Ctrl combination the BIOS ignores, the lock keys).
uint16_t TranslateHostKey(HostKey key, uint8_t modifiers);

// Puts a keystroke straight into the inbox (tests, the harness), in the same
// form as TranslateHostKey gives.
void KeyboardTypeKeystroke(uint16_t keystroke);

}  // namespace pc

// Interrupt 16h, as the program calls it.
// Functions 01h/11h: is a keystroke waiting? An empty queue counts as an idle
// poll: when the program polls again within a few milliseconds, the poll
// waits a little first (WaitIdle, cut short by a key), so a loop that polls
// the keyboard once a pass uses little host processor time and, in stepped
// mode, lets machine time pass. A loop that does real work between polls
// is not slowed.
bool KeyAvailable();
// Waits for a keystroke and takes it from the queue: scan code in the high
// byte, ASCII code in the low byte, as function 10h gives them, except that
// the grey keys (cursor block, keypad / and Enter) come as their keypad twins
// with ASCII 0 (Up is 4800h, keypad Enter 1C0Dh), as function 00h gives them.
// Extended keys have ASCII 0: Alt+Enter 1C00h, Ctrl+F1 5E00h, Ctrl+Home 7700h,
// Delete 5300h. ASCII 127 (DEL) comes from Ctrl+Backspace (0E7Fh), as on a PC.
uint16_t ReadKey();
// Function 10h exactly: the grey keys keep E0h (Up is 48E0h, keypad / E02Fh).
uint16_t ReadKeyEnhanced();
// Function 02h: the shift flags byte at 0040:0017.
uint8_t KeyShiftFlags();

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
