// The code tables of a US keyboard: what each key gives in each shift state,
// as interrupt 16h function 10h reports it.
#include "platform/input/private/keyboard_codes.h"

namespace pc {

namespace {

// What one key gives in each shift state, as interrupt 16h function 10h
// reports it. Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
struct KeyCodes {
  // In all four fields the scan code is the high byte and the ASCII code the low byte; a whole
  // value of 0 means that the key makes no keystroke in that state.
  uint16_t normal = 0;
  uint16_t shift = 0;
  uint16_t ctrl = 0;
  uint16_t alt = 0;
};

// Builds a letter's four codes from its scan code and lower-case ASCII. For Q (10h, 'q') they are
// 1071h, 1051h with Shift, 1011h with Ctrl (the 17th control code) and 1000h with Alt. The
// arithmetic holds only for 'a' to 'z'.
constexpr KeyCodes Letter(uint8_t scan, char lower) {
  const uint16_t high = static_cast<uint16_t>(scan << 8);
  return {static_cast<uint16_t>(high | lower), static_cast<uint16_t>(high | (lower - 0x20)),
          static_cast<uint16_t>(high | (lower - 'a' + 1)), high};
}

// Takes 1 to 12. The ASCII byte stays 0, so programs tell these keys apart by scan code alone.
constexpr KeyCodes Function(int number) {
  // F1-F10 use four runs of scan codes; F11 and F12 the enhanced ones.
  if (number <= 10) {
    const int index = number - 1;
    // F1 gives 3B00h, 5400h, 5E00h and 6800h; F10, nine further in each run, gives 4400h, 5D00h,
    // 6700h and 7100h.
    return {static_cast<uint16_t>((0x3B + index) << 8), static_cast<uint16_t>((0x54 + index) << 8),
            static_cast<uint16_t>((0x5E + index) << 8), static_cast<uint16_t>((0x68 + index) << 8)};
  }
  const int index = number - 11;
  // Here each shift state has a run of just two codes: F11 gives 8500h, 8700h, 8900h and 8B00h,
  // F12 one scan code more in each.
  return {static_cast<uint16_t>((0x85 + index) << 8), static_cast<uint16_t>((0x87 + index) << 8),
          static_cast<uint16_t>((0x89 + index) << 8), static_cast<uint16_t>((0x8B + index) << 8)};
}

// Each row lists normal, Shift, Ctrl and Alt in that order. The keypad's digits and period are
// absent because KeypadOf holds them, and TranslateHostKey asks it first.
constexpr KeyCodes CodesOf(HostKey key) {
  switch (key) {
    // clang-format off
    case HostKey::kEscape: return {0x011B, 0x011B, 0x011B, 0x0100};
    case HostKey::kF1: return Function(1);
    case HostKey::kF2: return Function(2);
    case HostKey::kF3: return Function(3);
    case HostKey::kF4: return Function(4);
    case HostKey::kF5: return Function(5);
    case HostKey::kF6: return Function(6);
    case HostKey::kF7: return Function(7);
    case HostKey::kF8: return Function(8);
    case HostKey::kF9: return Function(9);
    case HostKey::kF10: return Function(10);
    case HostKey::kF11: return Function(11);
    case HostKey::kF12: return Function(12);
    case HostKey::kPrintScreen: return {0, 0, 0x7200, 0};
    case HostKey::kGrave: return {0x2960, 0x297E, 0, 0x2900};
    case HostKey::k1: return {0x0231, 0x0221, 0, 0x7800};
    // Ctrl+2 has ASCII 0 but still counts as a keystroke, since its scan code keeps the whole
    // value from being 0.
    case HostKey::k2: return {0x0332, 0x0340, 0x0300, 0x7900};
    case HostKey::k3: return {0x0433, 0x0423, 0, 0x7A00};
    case HostKey::k4: return {0x0534, 0x0524, 0, 0x7B00};
    case HostKey::k5: return {0x0635, 0x0625, 0, 0x7C00};
    case HostKey::k6: return {0x0736, 0x075E, 0x071E, 0x7D00};
    case HostKey::k7: return {0x0837, 0x0826, 0, 0x7E00};
    case HostKey::k8: return {0x0938, 0x092A, 0, 0x7F00};
    case HostKey::k9: return {0x0A39, 0x0A28, 0, 0x8000};
    case HostKey::k0: return {0x0B30, 0x0B29, 0, 0x8100};
    case HostKey::kMinus: return {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};
    case HostKey::kEquals: return {0x0D3D, 0x0D2B, 0, 0x8300};
    case HostKey::kBackspace: return {0x0E08, 0x0E08, 0x0E7F, 0x0E00};
    // Shift+Tab keeps the scan code and loses the ASCII code, while Ctrl and Alt switch to scan
    // codes of their own.
    case HostKey::kTab: return {0x0F09, 0x0F00, 0x9400, 0xA500};
    case HostKey::kQ: return Letter(0x10, 'q');
    case HostKey::kW: return Letter(0x11, 'w');
    case HostKey::kE: return Letter(0x12, 'e');
    case HostKey::kR: return Letter(0x13, 'r');
    case HostKey::kT: return Letter(0x14, 't');
    case HostKey::kY: return Letter(0x15, 'y');
    case HostKey::kU: return Letter(0x16, 'u');
    case HostKey::kI: return Letter(0x17, 'i');
    case HostKey::kO: return Letter(0x18, 'o');
    case HostKey::kP: return Letter(0x19, 'p');
    case HostKey::kLeftBracket: return {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00};
    case HostKey::kRightBracket: return {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00};
    case HostKey::kEnter: return {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
    case HostKey::kA: return Letter(0x1E, 'a');
    case HostKey::kS: return Letter(0x1F, 's');
    case HostKey::kD: return Letter(0x20, 'd');
    case HostKey::kF: return Letter(0x21, 'f');
    case HostKey::kG: return Letter(0x22, 'g');
    case HostKey::kH: return Letter(0x23, 'h');
    case HostKey::kJ: return Letter(0x24, 'j');
    case HostKey::kK: return Letter(0x25, 'k');
    case HostKey::kL: return Letter(0x26, 'l');
    case HostKey::kSemicolon: return {0x273B, 0x273A, 0, 0x2700};
    case HostKey::kApostrophe: return {0x2827, 0x2822, 0, 0x2800};
    case HostKey::kBackslash: return {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00};
    case HostKey::kZ: return Letter(0x2C, 'z');
    case HostKey::kX: return Letter(0x2D, 'x');
    case HostKey::kC: return Letter(0x2E, 'c');
    case HostKey::kV: return Letter(0x2F, 'v');
    case HostKey::kB: return Letter(0x30, 'b');
    case HostKey::kN: return Letter(0x31, 'n');
    case HostKey::kM: return Letter(0x32, 'm');
    case HostKey::kComma: return {0x332C, 0x333C, 0, 0x3300};
    case HostKey::kPeriod: return {0x342E, 0x343E, 0, 0x3400};
    case HostKey::kSlash: return {0x352F, 0x353F, 0, 0x3500};
    case HostKey::kSpace: return {0x3920, 0x3920, 0x3920, 0x3920};
    case HostKey::kNonUsBackslash: return {0x565C, 0x567C, 0, 0};
    // The grey cursor block: E0h marks them apart from the keypad.
    case HostKey::kInsert: return {0x52E0, 0x52E0, 0x92E0, 0xA200};
    // The E0h mark is missing in the Alt column: Alt+Home is told from the keypad by its own scan
    // code, 97h.
    case HostKey::kHome: return {0x47E0, 0x47E0, 0x77E0, 0x9700};
    case HostKey::kPageUp: return {0x49E0, 0x49E0, 0x84E0, 0x9900};
    case HostKey::kDelete: return {0x53E0, 0x53E0, 0x93E0, 0xA300};
    case HostKey::kEnd: return {0x4FE0, 0x4FE0, 0x75E0, 0x9F00};
    case HostKey::kPageDown: return {0x51E0, 0x51E0, 0x76E0, 0xA100};
    case HostKey::kUp: return {0x48E0, 0x48E0, 0x8DE0, 0x9800};
    case HostKey::kLeft: return {0x4BE0, 0x4BE0, 0x73E0, 0x9B00};
    case HostKey::kDown: return {0x50E0, 0x50E0, 0x91E0, 0xA000};
    case HostKey::kRight: return {0x4DE0, 0x4DE0, 0x74E0, 0x9D00};
    // Here E0h is the scan code and the ASCII code is real, the reverse of the cursor block.
    // ReadKey's conversion relies on this to turn E02Fh into 352Fh and keypad Enter's E00Dh into
    // 1C0Dh.
    case HostKey::kKeypadDivide: return {0xE02F, 0xE02F, 0x9500, 0xA400};
    // The keypad's operator keys stay in this table, so NumLock does not affect them and Alt gives
    // a keystroke instead of composing a code.
    case HostKey::kKeypadMultiply: return {0x372A, 0x372A, 0x9600, 0x3700};
    case HostKey::kKeypadMinus: return {0x4A2D, 0x4A2D, 0x8E00, 0x4A00};
    case HostKey::kKeypadPlus: return {0x4E2B, 0x4E2B, 0x9000, 0x4E00};
    case HostKey::kKeypadEnter: return {0xE00D, 0xE00D, 0xE00A, 0xA600};
    // Modifiers, lock keys, Pause and the keys KeypadOf handles end here with four zeros, which
    // means no keystroke.
    default: return {};
      // clang-format on
  }
}

// Judges by the unshifted ASCII code, so CapsLock leaves digits and punctuation alone. The cursor
// block's E0h lies outside the range too.
bool IsLetter(HostKey key) {
  const uint16_t normal = CodesOf(key).normal;
  const uint8_t ascii = static_cast<uint8_t>(normal);
  return ascii >= 'a' && ascii <= 'z';
}

}  // namespace

// Gives the keys whose meaning depends on NumLock, with the digit each adds to an Alt code.
// Callers recognise such a key by a cursor code other than 0.
KeypadCodes KeypadOf(HostKey key) {
  switch (key) {
    // clang-format off
    case HostKey::kKeypad7: return {0x4700, 0x4737, 0x7700, 7};
    case HostKey::kKeypad8: return {0x4800, 0x4838, 0x8D00, 8};
    case HostKey::kKeypad9: return {0x4900, 0x4939, 0x8400, 9};
    case HostKey::kKeypad4: return {0x4B00, 0x4B34, 0x7300, 4};
    // The centre key needs a nonzero cursor code like the others, or it would not be recognised as
    // a keypad key.
    case HostKey::kKeypad5: return {0x4C00, 0x4C35, 0x8F00, 5};
    case HostKey::kKeypad6: return {0x4D00, 0x4D36, 0x7400, 6};
    case HostKey::kKeypad1: return {0x4F00, 0x4F31, 0x7500, 1};
    case HostKey::kKeypad2: return {0x5000, 0x5032, 0x9100, 2};
    case HostKey::kKeypad3: return {0x5100, 0x5133, 0x7600, 3};
    // Zero is a real digit for composing, which is why Drain tests for a value of at least 0.
    case HostKey::kKeypad0: return {0x5200, 0x5230, 0x9200, 0};
    // The -1 keeps the period out of Alt codes; with Alt held it makes nothing at all.
    case HostKey::kKeypadPeriod: return {0x5300, 0x532E, 0x9300, -1};
    default: return {};
      // clang-format on
  }
}

// Depends on its arguments alone. Drain relies on that: it calls this once to see whether an event
// needs room in the buffer and again to get the keystroke, and both answers must agree.
uint16_t TranslateHostKey(HostKey key, uint8_t modifiers) {
  const bool alt = modifiers & kHostAlt;
  const bool ctrl = modifiers & kHostCtrl;
  const bool shift = modifiers & kHostShift;
  const KeypadCodes keypad = KeypadOf(key);
  if (keypad.cursor != 0) {
    // Drain collects these digits itself: Alt with 6 then 5 makes 6 * 10 + 5 = 65, typed as 0041h
    // when Alt goes up.
    if (alt) return 0;  // Alt with keypad digits composes a code instead
    if (ctrl) return keypad.ctrl;
    // Shift reverses NumLock: keypad 7 gives 4737h with NumLock alone, but 4700h with both or
    // neither.
    const bool digits = ((modifiers & kHostNumLock) != 0) != shift;
    return digits ? keypad.digit : keypad.cursor;
  }
  const KeyCodes codes = CodesOf(key);
  // Returns even when the entry is 0, so an Alt combination without a code never falls back to the
  // Ctrl or plain one.
  if (alt) return codes.alt;
  if (ctrl) return codes.ctrl;
  bool shifted = shift;
  // CapsLock reverses Shift instead of forcing capitals: with both, Q gives 1071h, the small
  // letter.
  if ((modifiers & kHostCapsLock) && IsLetter(key)) shifted = !shifted;
  return shifted ? codes.shift : codes.normal;
}

}  // namespace pc
