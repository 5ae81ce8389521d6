#include "platform/keyboard.h"

#include <chrono>
#include <deque>
#include <mutex>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {

namespace {

// What one key gives in each shift state, as interrupt 16h function 10h
// reports it. Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
struct KeyCodes {
  uint16_t normal = 0;
  uint16_t shift = 0;
  uint16_t ctrl = 0;
  uint16_t alt = 0;
};

constexpr KeyCodes Letter(uint8_t scan, char lower) {
  const uint16_t high = static_cast<uint16_t>(scan << 8);
  return {static_cast<uint16_t>(high | lower), static_cast<uint16_t>(high | (lower - 0x20)),
          static_cast<uint16_t>(high | (lower - 'a' + 1)), high};
}

constexpr KeyCodes Function(int number) {
  // F1-F10 use four runs of scan codes; F11 and F12 the enhanced ones.
  if (number <= 10) {
    const int index = number - 1;
    return {static_cast<uint16_t>((0x3B + index) << 8), static_cast<uint16_t>((0x54 + index) << 8),
            static_cast<uint16_t>((0x5E + index) << 8), static_cast<uint16_t>((0x68 + index) << 8)};
  }
  const int index = number - 11;
  return {static_cast<uint16_t>((0x85 + index) << 8), static_cast<uint16_t>((0x87 + index) << 8),
          static_cast<uint16_t>((0x89 + index) << 8), static_cast<uint16_t>((0x8B + index) << 8)};
}

// Keypad digit keys: "normal" is the cursor function (Num Lock off),
// "shift" the digit; Alt with a digit composes a code instead.
struct KeypadCodes {
  uint16_t cursor = 0;
  uint16_t digit = 0;
  uint16_t ctrl = 0;
  int value = -1;  // the digit for Alt composition, -1 for the period
};

constexpr KeyCodes CodesOf(HostKey key) {
  switch (key) {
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
    case HostKey::kHome: return {0x47E0, 0x47E0, 0x77E0, 0x9700};
    case HostKey::kPageUp: return {0x49E0, 0x49E0, 0x84E0, 0x9900};
    case HostKey::kDelete: return {0x53E0, 0x53E0, 0x93E0, 0xA300};
    case HostKey::kEnd: return {0x4FE0, 0x4FE0, 0x75E0, 0x9F00};
    case HostKey::kPageDown: return {0x51E0, 0x51E0, 0x76E0, 0xA100};
    case HostKey::kUp: return {0x48E0, 0x48E0, 0x8DE0, 0x9800};
    case HostKey::kLeft: return {0x4BE0, 0x4BE0, 0x73E0, 0x9B00};
    case HostKey::kDown: return {0x50E0, 0x50E0, 0x91E0, 0xA000};
    case HostKey::kRight: return {0x4DE0, 0x4DE0, 0x74E0, 0x9D00};
    case HostKey::kKeypadDivide: return {0xE02F, 0xE02F, 0x9500, 0xA400};
    case HostKey::kKeypadMultiply: return {0x372A, 0x372A, 0x9600, 0x3700};
    case HostKey::kKeypadMinus: return {0x4A2D, 0x4A2D, 0x8E00, 0x4A00};
    case HostKey::kKeypadPlus: return {0x4E2B, 0x4E2B, 0x9000, 0x4E00};
    case HostKey::kKeypadEnter: return {0xE00D, 0xE00D, 0xE00A, 0xA600};
    default: return {};
  }
}

constexpr KeypadCodes KeypadOf(HostKey key) {
  switch (key) {
    case HostKey::kKeypad7: return {0x4700, 0x4737, 0x7700, 7};
    case HostKey::kKeypad8: return {0x4800, 0x4838, 0x8D00, 8};
    case HostKey::kKeypad9: return {0x4900, 0x4939, 0x8400, 9};
    case HostKey::kKeypad4: return {0x4B00, 0x4B34, 0x7300, 4};
    case HostKey::kKeypad5: return {0x4C00, 0x4C35, 0x8F00, 5};
    case HostKey::kKeypad6: return {0x4D00, 0x4D36, 0x7400, 6};
    case HostKey::kKeypad1: return {0x4F00, 0x4F31, 0x7500, 1};
    case HostKey::kKeypad2: return {0x5000, 0x5032, 0x9100, 2};
    case HostKey::kKeypad3: return {0x5100, 0x5133, 0x7600, 3};
    case HostKey::kKeypad0: return {0x5200, 0x5230, 0x9200, 0};
    case HostKey::kKeypadPeriod: return {0x5300, 0x532E, 0x9300, -1};
    default: return {};
  }
}

bool IsLetter(HostKey key) {
  const uint16_t normal = CodesOf(key).normal;
  const uint8_t ascii = static_cast<uint8_t>(normal);
  return ascii >= 'a' && ascii <= 'z';
}

// Host events wait here until the program next looks at the keyboard; any
// thread may add to it. A burst beyond its size is dropped, as the BIOS
// drops keys into a full buffer.
struct HostEvent {
  enum class Kind : uint8_t { kPress, kRelease, kKeystroke } kind = Kind::kPress;
  HostKey key = HostKey::kNone;
  uint8_t modifiers = 0;
  uint16_t keystroke = 0;
};
constexpr size_t kInboxLimit = 64;
std::mutex inbox_mutex;
std::deque<HostEvent> inbox;

void PostEvent(const HostEvent& event) {
  {
    std::lock_guard<std::mutex> lock(inbox_mutex);
    if (inbox.size() >= kInboxLimit) return;
    inbox.push_back(event);
  }
  if (Machine::Exists()) Machine::Current().WakeForeground();
}

// Polls closer together than this count as a polling loop.
constexpr uint64_t kIdlePollWindowNs = 4'000'000;

bool MakesKeystroke(const HostEvent& event) {
  return event.kind == HostEvent::Kind::kKeystroke ||
         (event.kind == HostEvent::Kind::kPress && TranslateHostKey(event.key, event.modifiers) != 0);
}

}  // namespace

uint16_t TranslateHostKey(HostKey key, uint8_t modifiers) {
  const bool alt = modifiers & kHostAlt;
  const bool ctrl = modifiers & kHostCtrl;
  const bool shift = modifiers & kHostShift;
  const KeypadCodes keypad = KeypadOf(key);
  if (keypad.cursor != 0) {
    if (alt) return 0;  // Alt with keypad digits composes a code instead
    if (ctrl) return keypad.ctrl;
    const bool digits = ((modifiers & kHostNumLock) != 0) != shift;
    return digits ? keypad.digit : keypad.cursor;
  }
  const KeyCodes codes = CodesOf(key);
  if (alt) return codes.alt;
  if (ctrl) return codes.ctrl;
  bool shifted = shift;
  if ((modifiers & kHostCapsLock) && IsLetter(key)) shifted = !shifted;
  return shifted ? codes.shift : codes.normal;
}

void KeyboardPressKey(HostKey key, uint8_t modifiers) {
  PostEvent({HostEvent::Kind::kPress, key, modifiers, 0});
}

void KeyboardReleaseKey(HostKey key, uint8_t modifiers) {
  PostEvent({HostEvent::Kind::kRelease, key, modifiers, 0});
}

void KeyboardTypeKeystroke(uint16_t keystroke) {
  PostEvent({HostEvent::Kind::kKeystroke, HostKey::kNone, 0, keystroke});
}

// Which modifier keys are down, side by side, and the Alt+keypad code being composed.
struct KeyboardDevice::Pressed {
  bool left_shift = false;
  bool right_shift = false;
  bool left_ctrl = false;
  bool right_ctrl = false;
  bool left_alt = false;
  bool right_alt = false;
  bool scroll_lock = false;
  bool num_lock = false;
  bool caps_lock = false;
  bool insert = false;
  bool insert_on = false;
  bool composing = false;
  uint8_t composed = 0;
};

KeyboardDevice::KeyboardDevice(Machine& machine) : machine_(machine), pressed_(std::make_unique<Pressed>()) {
  std::lock_guard<std::mutex> lock(inbox_mutex);
  inbox.clear();
}

KeyboardDevice::~KeyboardDevice() = default;

namespace {

struct Ring {
  uint16_t start = bda::kKeyboardBuffer;
  uint16_t end = bda::kKeyboardBuffer + 32;
};

// The buffer bounds the data area names, or the standard ones when a
// program left them unusable.
Ring CurrentRing() {
  Ring ring;
  const uint16_t start = BdaRead16(bda::kKeyboardBufferStart);
  const uint16_t end = BdaRead16(bda::kKeyboardBufferEnd);
  if (start < end && end <= 0x100 && (end - start) >= 4 && ((end - start) & 1) == 0) {
    ring.start = start;
    ring.end = end;
  }
  return ring;
}

uint16_t RingNext(const Ring& ring, uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= ring.end ? ring.start : offset;
}

bool RingPointerValid(const Ring& ring, uint16_t offset) {
  return offset >= ring.start && offset < ring.end && ((offset - ring.start) & 1) == 0;
}

}  // namespace

bool KeyboardDevice::QueueEmpty() const {
  return BdaRead16(bda::kKeyboardHead) == BdaRead16(bda::kKeyboardTail);
}

bool KeyboardDevice::PutKeystroke(uint16_t keystroke) {
  const Ring ring = CurrentRing();
  uint16_t head = BdaRead16(bda::kKeyboardHead);
  uint16_t tail = BdaRead16(bda::kKeyboardTail);
  if (!RingPointerValid(ring, head) || !RingPointerValid(ring, tail)) {
    head = tail = ring.start;
    BdaWrite16(bda::kKeyboardHead, head);
  }
  const uint16_t next = RingNext(ring, tail);
  if (next == head) return false;  // full
  BdaWrite16(tail, keystroke);
  BdaWrite16(bda::kKeyboardTail, next);
  return true;
}

uint16_t KeyboardDevice::TakeKeystroke() {
  if (QueueEmpty()) return 0;
  const Ring ring = CurrentRing();
  uint16_t head = BdaRead16(bda::kKeyboardHead);
  if (!RingPointerValid(ring, head)) {
    BdaWrite16(bda::kKeyboardHead, ring.start);
    BdaWrite16(bda::kKeyboardTail, ring.start);
    return 0;
  }
  const uint16_t keystroke = BdaRead16(head);
  BdaWrite16(bda::kKeyboardHead, RingNext(ring, head));
  return keystroke;
}

void KeyboardDevice::UpdateFlags(HostKey key, bool down, uint8_t modifiers) {
  Pressed& state = *pressed_;
  switch (key) {
    case HostKey::kLeftShift: state.left_shift = down; break;
    case HostKey::kRightShift: state.right_shift = down; break;
    case HostKey::kLeftCtrl: state.left_ctrl = down; break;
    case HostKey::kRightCtrl: state.right_ctrl = down; break;
    case HostKey::kLeftAlt: state.left_alt = down; break;
    case HostKey::kRightAlt: state.right_alt = down; break;
    case HostKey::kScrollLock: state.scroll_lock = down; break;
    case HostKey::kNumLock: state.num_lock = down; break;
    case HostKey::kCapsLock: state.caps_lock = down; break;
    case HostKey::kInsert:
      if (down && !state.insert) state.insert_on = !state.insert_on;
      state.insert = down;
      break;
    default: break;
  }
  // The host's modifier state is the truth: a release the host never
  // reported (focus lost) must not leave a shift key held.
  auto reconcile = [&](uint8_t bit, bool& left, bool& right) {
    if (!(modifiers & bit)) {
      left = right = false;
    } else if (!left && !right) {
      left = true;
    }
  };
  reconcile(kHostShift, state.left_shift, state.right_shift);
  reconcile(kHostCtrl, state.left_ctrl, state.right_ctrl);
  reconcile(kHostAlt, state.left_alt, state.right_alt);

  const uint8_t flags = static_cast<uint8_t>(
      (state.right_shift ? 0x01 : 0) | (state.left_shift ? 0x02 : 0) | ((state.left_ctrl || state.right_ctrl) ? 0x04 : 0) |
      ((state.left_alt || state.right_alt) ? 0x08 : 0) | ((modifiers & kHostScrollLock) ? 0x10 : 0) |
      ((modifiers & kHostNumLock) ? 0x20 : 0) | ((modifiers & kHostCapsLock) ? 0x40 : 0) | (state.insert_on ? 0x80 : 0));
  const uint8_t flags2 = static_cast<uint8_t>(
      (BdaRead8(bda::kKeyboardFlags2) & 0x0C) | (state.left_ctrl ? 0x01 : 0) | (state.left_alt ? 0x02 : 0) |
      (state.scroll_lock ? 0x10 : 0) | (state.num_lock ? 0x20 : 0) | (state.caps_lock ? 0x40 : 0) |
      (state.insert ? 0x80 : 0));
  const uint8_t flags3 = static_cast<uint8_t>((BdaRead8(bda::kKeyboardFlags3) & ~0x0C) | (state.right_ctrl ? 0x04 : 0) |
                                              (state.right_alt ? 0x08 : 0));
  BdaWrite8(bda::kKeyboardFlags, flags);
  BdaWrite8(bda::kKeyboardFlags2, flags2);
  BdaWrite8(bda::kKeyboardFlags3, flags3);
  BdaWrite8(bda::kKeyboardLeds, static_cast<uint8_t>((BdaRead8(bda::kKeyboardLeds) & ~0x07) | ((flags >> 4) & 0x07)));
}

// Ctrl+Break: the buffer is emptied, a 0000h keystroke queued, the break
// flag set and interrupt 1Bh called, as the keyboard interrupt does.
void KeyboardDevice::Break() {
  BdaWrite16(bda::kKeyboardTail, BdaRead16(bda::kKeyboardHead));
  PutKeystroke(0x0000);
  BdaWrite8(bda::kBreak, static_cast<uint8_t>(BdaRead8(bda::kBreak) | 0x80));
  machine_.RunHandler(machine_.vector(0x1B));
}

void KeyboardDevice::Drain() {
  for (;;) {
    HostEvent event;
    {
      std::lock_guard<std::mutex> lock(inbox_mutex);
      if (inbox.empty()) return;
      event = inbox.front();
      // Wait with a keystroke until the buffer has room for it.
      if (MakesKeystroke(event)) {
        const Ring ring = CurrentRing();
        if (RingNext(ring, BdaRead16(bda::kKeyboardTail)) == BdaRead16(bda::kKeyboardHead)) return;
      }
      inbox.pop_front();
    }
    if (event.kind == HostEvent::Kind::kKeystroke) {
      PutKeystroke(event.keystroke);
      continue;
    }
    const bool down = event.kind == HostEvent::Kind::kPress;
    UpdateFlags(event.key, down, event.modifiers);
    Pressed& state = *pressed_;
    const bool alt_held = state.left_alt || state.right_alt;
    if (state.composing && !alt_held) {
      // Alt went up: the composed code is typed with scan code 0.
      state.composing = false;
      if (state.composed != 0) PutKeystroke(state.composed);
      state.composed = 0;
    }
    if (!down) continue;
    const bool ctrl = event.modifiers & kHostCtrl;
    if (ctrl && (event.key == HostKey::kPause || event.key == HostKey::kScrollLock)) {
      Break();
      continue;
    }
    const KeypadCodes keypad = KeypadOf(event.key);
    if (alt_held && !ctrl && keypad.cursor != 0 && keypad.value >= 0) {
      state.composing = true;
      state.composed = static_cast<uint8_t>(state.composed * 10 + keypad.value);  // wraps at 256, as the BIOS's byte does
      continue;
    }
    if (const uint16_t keystroke = TranslateHostKey(event.key, event.modifiers)) PutKeystroke(keystroke);
  }
}

void KeyboardDevice::IdlePoll() {
  auto now = [&]() -> uint64_t {
    if (machine_.clock_mode() == ClockMode::kStepped) return machine_.clock().Now();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  // A handler that looks at the keyboard must not wait: time cannot pass
  // inside an interrupt.
  if (machine_.in_interrupt()) return;
  if (has_last_empty_poll_ && now() - last_empty_poll_ns_ < kIdlePollWindowNs) {
    machine_.WaitIdle();
    Drain();
  }
  has_last_empty_poll_ = true;
  last_empty_poll_ns_ = now();
}

}  // namespace pc

namespace {

pc::KeyboardDevice& Keyboard() { return *pc::Machine::Current().devices().keyboard; }

// Function 00h's view of the grey keys: ASCII 0 and, for the two keypad keys
// whose scan code is E0h, the scan code of their main-keyboard twins.
uint16_t AsKeypadTwin(uint16_t keystroke) {
  uint8_t scan = static_cast<uint8_t>(keystroke >> 8);
  uint8_t ascii = static_cast<uint8_t>(keystroke);
  if (scan == 0xE0) scan = ascii == 0x2F ? 0x35 : 0x1C;
  if (ascii == 0xE0 && scan != 0) ascii = 0;
  return static_cast<uint16_t>(scan << 8 | ascii);
}

}  // namespace

bool KeyAvailable() {
  YieldPoint();
  pc::KeyboardDevice& keyboard = Keyboard();
  keyboard.Drain();
  if (!keyboard.QueueEmpty()) return true;
  keyboard.IdlePoll();
  return !keyboard.QueueEmpty();
}

uint16_t ReadKeyEnhanced() {
  YieldPoint();
  pc::KeyboardDevice& keyboard = Keyboard();
  for (;;) {
    keyboard.Drain();
    if (!keyboard.QueueEmpty()) return keyboard.TakeKeystroke();
    WaitIdle();
  }
}

uint16_t ReadKey() { return AsKeypadTwin(ReadKeyEnhanced()); }

uint8_t KeyShiftFlags() {
  YieldPoint();
  Keyboard().Drain();
  return pc::BdaRead8(pc::bda::kKeyboardFlags);
}
