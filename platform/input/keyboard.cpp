#include "platform/input/keyboard.h"

#include <chrono>
#include <deque>
#include <mutex>

#include "platform/board/bios.h"
#include "platform/input/host_input.h"
#include "platform/input/keyboard_device.h"
#include "platform/input/private/keyboard_codes.h"
#include "platform/machine/cpu.h"
#include "platform/machine/devices.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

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

// Polls closer together than this count as a polling loop (longer than an
// idle wait, so that every poll of a loop that only polls waits).
constexpr uint64_t kIdlePollWindowNs = 8'000'000;

bool MakesKeystroke(const HostEvent& event) {
  return event.kind == HostEvent::Kind::kKeystroke ||
         (event.kind == HostEvent::Kind::kPress &&
          TranslateHostKey(event.key, event.modifiers) != 0);
}

}  // namespace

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

KeyboardDevice::KeyboardDevice(Machine& machine)
    : machine_(machine), pressed_(std::make_unique<Pressed>()) {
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
    // clang-format off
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
      // clang-format on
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
      (state.right_shift ? 0x01 : 0) | (state.left_shift ? 0x02 : 0) |
      ((state.left_ctrl || state.right_ctrl) ? 0x04 : 0) |
      ((state.left_alt || state.right_alt) ? 0x08 : 0) |
      ((modifiers & kHostScrollLock) ? 0x10 : 0) | ((modifiers & kHostNumLock) ? 0x20 : 0) |
      ((modifiers & kHostCapsLock) ? 0x40 : 0) | (state.insert_on ? 0x80 : 0));
  const uint8_t flags2 = static_cast<uint8_t>(
      (BdaRead8(bda::kKeyboardFlags2) & 0x0C) | (state.left_ctrl ? 0x01 : 0) |
      (state.left_alt ? 0x02 : 0) | (state.scroll_lock ? 0x10 : 0) | (state.num_lock ? 0x20 : 0) |
      (state.caps_lock ? 0x40 : 0) | (state.insert ? 0x80 : 0));
  const uint8_t flags3 =
      static_cast<uint8_t>((BdaRead8(bda::kKeyboardFlags3) & ~0x0C) |
                           (state.right_ctrl ? 0x04 : 0) | (state.right_alt ? 0x08 : 0));
  BdaWrite8(bda::kKeyboardFlags, flags);
  BdaWrite8(bda::kKeyboardFlags2, flags2);
  BdaWrite8(bda::kKeyboardFlags3, flags3);
  BdaWrite8(bda::kKeyboardLeds,
            static_cast<uint8_t>((BdaRead8(bda::kKeyboardLeds) & ~0x07) | ((flags >> 4) & 0x07)));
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
      state.composed = static_cast<uint8_t>(state.composed * 10 +
                                            keypad.value);  // wraps at 256, as the BIOS's byte does
      continue;
    }
    if (const uint16_t keystroke = TranslateHostKey(event.key, event.modifiers))
      PutKeystroke(keystroke);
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
