#pragma once
// Keys and the pointer as a front end reports them.
//
// Keys: a front end reports presses and releases as `pc::HostKey` values with
// the host's modifier state; the keyboard translates each press into the
// ASCII code and scan code a real BIOS would queue for it (Ctrl, Alt and Shift
// combinations, the function keys, the cursor block, the keypad).
//
// Pointer: either where the host pointer is in its window (absolute: the
// driver position becomes the same fraction of the driver's current range, so
// the pointer follows the host pointer whatever range the program set) or how
// far the mouse moved in mickeys (relative, as a captured pointer reports: the
// position moves by mickeys x 8 / ratio pixels, as the driver's ratio says).
//
// These calls are safe from any thread: events wait in a small inbox and reach
// the BIOS queue or the driver the next time the program looks.
#include <cstdint>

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

// Buttons held, as bits (the driver reports them the same way, function 03h).
enum MouseButton : uint8_t { kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04 };

// The host pointer at a fraction (0..1) of the window's width and height.
void MouseSetHostPointer(double x_fraction, double y_fraction, uint8_t buttons);
// The mouse moved by mickeys (a captured pointer).
void MouseMoveHostPointer(int dx_mickeys, int dy_mickeys, uint8_t buttons);

}  // namespace pc
