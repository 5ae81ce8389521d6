/*
 * Turns the byte stream of a terminal into PC key presses and mouse events. Push splits what was
 * read: mouse reports are cut out and decoded here, and the other bytes go into libtermkey's
 * buffer, from which Next draws keys and maps them through Translate. Events decoded early wait in
 * ready_ and leave first, so keys and mouse keep the order they were sent in. Two things carry
 * over between reads: a half-arrived mouse report in partial_mouse_ and a half-arrived key inside
 * libtermkey. Forcing Next gives up waiting for the rest of either, so it belongs after a quiet
 * spell.
 */
#include "platform/host/terminal_keys.h"

#include <termkey.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/dos/cp437.h"

namespace pc::host {

namespace {

uint8_t Modifiers(int termkey_modifiers) {
  uint8_t modifiers = 0;
  if (termkey_modifiers & TERMKEY_KEYMOD_SHIFT) modifiers |= kHostShift;
  if (termkey_modifiers & TERMKEY_KEYMOD_CTRL) modifiers |= kHostCtrl;
  if (termkey_modifiers & TERMKEY_KEYMOD_ALT) modifiers |= kHostAlt;
  return modifiers;
}

// The terminal sends the finished character, not the key, so the entry tells how to type it: '!'
// becomes the 1 key with Shift.
struct CharacterKey {
  char character;
  HostKey key;
  bool shift;
};

// The printable ASCII characters a US keyboard types outside the letters.
// clang-format off
constexpr CharacterKey kCharacterKeys[] = {
    {'1', HostKey::k1, false}, {'!', HostKey::k1, true}, {'2', HostKey::k2, false},
    {'@', HostKey::k2, true}, {'3', HostKey::k3, false}, {'#', HostKey::k3, true},
    {'4', HostKey::k4, false}, {'$', HostKey::k4, true}, {'5', HostKey::k5, false},
    {'%', HostKey::k5, true}, {'6', HostKey::k6, false}, {'^', HostKey::k6, true},
    {'7', HostKey::k7, false}, {'&', HostKey::k7, true}, {'8', HostKey::k8, false},
    {'*', HostKey::k8, true}, {'9', HostKey::k9, false}, {'(', HostKey::k9, true},
    {'0', HostKey::k0, false}, {')', HostKey::k0, true}, {'-', HostKey::kMinus, false},
    {'_', HostKey::kMinus, true}, {'=', HostKey::kEquals, false}, {'+', HostKey::kEquals, true},
    {'[', HostKey::kLeftBracket, false}, {'{', HostKey::kLeftBracket, true},
    {']', HostKey::kRightBracket, false}, {'}', HostKey::kRightBracket, true},
    {'\\', HostKey::kBackslash, false}, {'|', HostKey::kBackslash, true},
    {';', HostKey::kSemicolon, false}, {':', HostKey::kSemicolon, true},
    {'\'', HostKey::kApostrophe, false}, {'"', HostKey::kApostrophe, true},
    {',', HostKey::kComma, false}, {'<', HostKey::kComma, true},
    {'.', HostKey::kPeriod, false}, {'>', HostKey::kPeriod, true},
    {'/', HostKey::kSlash, false}, {'?', HostKey::kSlash, true},
    {'`', HostKey::kGrave, false}, {'~', HostKey::kGrave, true},
    {' ', HostKey::kSpace, false},
};
// clang-format on

TerminalKeyPress FromCharacter(long codepoint, uint8_t modifiers) {
  TerminalKeyPress press;
  press.modifiers = modifiers;
  // Both cases end up as the upper-case code that indexes kLetters, and only a capital adds Shift:
  // 'a' becomes 'A' without it, 'A' stays and gains it.
  if (codepoint >= 'a' && codepoint <= 'z')
    codepoint -= 'a' - 'A';
  else if (codepoint >= 'A' && codepoint <= 'Z')
    press.modifiers |= kHostShift;
  if (codepoint >= 'A' && codepoint <= 'Z') {
    // Ctrl+J is the line feed a terminal sends for Ctrl+Enter; Alt+J stands
    // for Alt+Enter, which terminals rarely tell from Enter.
    if (codepoint == 'J' && (modifiers & (kHostCtrl | kHostAlt)) != 0) {
      press.key = HostKey::kEnter;
      // Shift, whether reported or added above for a capital J, belongs to the letter and not to
      // the Enter it stands for.
      press.modifiers &= static_cast<uint8_t>(~kHostShift);
      return press;
    }
    // The letters lie in three rows of the key table.
    static constexpr HostKey kLetters[26] = {
        HostKey::kA, HostKey::kB, HostKey::kC, HostKey::kD, HostKey::kE, HostKey::kF, HostKey::kG,
        HostKey::kH, HostKey::kI, HostKey::kJ, HostKey::kK, HostKey::kL, HostKey::kM, HostKey::kN,
        HostKey::kO, HostKey::kP, HostKey::kQ, HostKey::kR, HostKey::kS, HostKey::kT, HostKey::kU,
        HostKey::kV, HostKey::kW, HostKey::kX, HostKey::kY, HostKey::kZ};
    press.key = kLetters[codepoint - 'A'];
    return press;
  }
  for (const CharacterKey& entry : kCharacterKeys) {
    if (entry.character != codepoint) continue;
    press.key = entry.key;
    if (entry.shift) press.modifiers |= kHostShift;
    return press;
  }
  // A character no key types: its CP437 code, if it has one.
  if (codepoint < 0 || codepoint > 0x10FFFF) return TerminalKeyPress{};
  std::string utf8;
  AppendUtf8(utf8, static_cast<char32_t>(codepoint));
  const std::string cp437 = HostToCp437(utf8);
  // A typed '?' was already found in the table above, so a '?' here cannot be the character
  // itself. It leaves the press empty, and NextFromTermkey skips it.
  if (cp437.size() == 1 && cp437[0] != '?') {
    press.modifiers = 0;
    // The cast to an unsigned byte stops sign extension: é, 0x82 in CP437, gives 0x0082 and not
    // 0xFF82.
    press.keystroke = static_cast<uint8_t>(cp437[0]);
  }
  return press;
}

// A symbol without a PC key gives kNone, which makes NextFromTermkey go on to the next key.
HostKey FromSymbol(int symbol) {
  switch (symbol) {
    // clang-format off
    case TERMKEY_SYM_BACKSPACE: return HostKey::kBackspace;
    case TERMKEY_SYM_TAB: return HostKey::kTab;
    case TERMKEY_SYM_ENTER: return HostKey::kEnter;
    case TERMKEY_SYM_ESCAPE: return HostKey::kEscape;
    case TERMKEY_SYM_SPACE: return HostKey::kSpace;
    case TERMKEY_SYM_DEL: return HostKey::kBackspace;
    case TERMKEY_SYM_UP: return HostKey::kUp;
    case TERMKEY_SYM_DOWN: return HostKey::kDown;
    case TERMKEY_SYM_LEFT: return HostKey::kLeft;
    case TERMKEY_SYM_RIGHT: return HostKey::kRight;
    case TERMKEY_SYM_BEGIN: return HostKey::kKeypad5;
    case TERMKEY_SYM_INSERT: return HostKey::kInsert;
    case TERMKEY_SYM_DELETE: return HostKey::kDelete;
    case TERMKEY_SYM_HOME: return HostKey::kHome;
    case TERMKEY_SYM_END: return HostKey::kEnd;
    case TERMKEY_SYM_PAGEUP: return HostKey::kPageUp;
    case TERMKEY_SYM_PAGEDOWN: return HostKey::kPageDown;
    case TERMKEY_SYM_KP0: return HostKey::kKeypad0;
    case TERMKEY_SYM_KP1: return HostKey::kKeypad1;
    case TERMKEY_SYM_KP2: return HostKey::kKeypad2;
    case TERMKEY_SYM_KP3: return HostKey::kKeypad3;
    case TERMKEY_SYM_KP4: return HostKey::kKeypad4;
    case TERMKEY_SYM_KP5: return HostKey::kKeypad5;
    case TERMKEY_SYM_KP6: return HostKey::kKeypad6;
    case TERMKEY_SYM_KP7: return HostKey::kKeypad7;
    case TERMKEY_SYM_KP8: return HostKey::kKeypad8;
    case TERMKEY_SYM_KP9: return HostKey::kKeypad9;
    case TERMKEY_SYM_KPENTER: return HostKey::kKeypadEnter;
    case TERMKEY_SYM_KPPLUS: return HostKey::kKeypadPlus;
    case TERMKEY_SYM_KPMINUS: return HostKey::kKeypadMinus;
    case TERMKEY_SYM_KPMULT: return HostKey::kKeypadMultiply;
    case TERMKEY_SYM_KPDIV: return HostKey::kKeypadDivide;
    case TERMKEY_SYM_KPPERIOD: return HostKey::kKeypadPeriod;
    default: return HostKey::kNone;
      // clang-format on
  }
}

// Function keys past F12 are how terminfo names the modified ones: F13-F24
// with Shift, F25-F36 with Ctrl, F37-F48 with both, F49-F60 with Alt,
// F61-F63 with Alt and Shift.
TerminalKeyPress FromFunction(long number, uint8_t modifiers) {
  static constexpr uint8_t kGroupModifiers[] = {
      0, kHostShift, kHostCtrl, kHostCtrl | kHostShift, kHostAlt, kHostAlt | kHostShift};
  if (number < 1 || number > 63) return TerminalKeyPress{};
  // Twelve keys to a group: F14 gives group 1 and key 1, which is Shift+F2, and F63 gives group 5
  // and key 2, Alt+Shift+F3. The limit of 63 keeps the group inside the six entries. F1 to F12
  // must follow each other in HostKey, as the key is added to kF1.
  const long group = (number - 1) / 12;
  const long key = (number - 1) % 12;
  return {static_cast<HostKey>(static_cast<int>(HostKey::kF1) + key),
          static_cast<uint8_t>(modifiers | kGroupModifiers[group]), 0};
}

TerminalKeyPress Translate(const TermKeyKey& key) {
  const uint8_t modifiers = Modifiers(key.modifiers);
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: return FromCharacter(key.code.codepoint, modifiers);
    case TERMKEY_TYPE_FUNCTION: return FromFunction(key.code.number, modifiers);
    case TERMKEY_TYPE_KEYSYM: return {FromSymbol(key.code.sym), modifiers, 0};
    default: return TerminalKeyPress{};
  }
}

}  // namespace

// The decoder has no file descriptor and leaves the terminal's settings alone; its bytes come in
// only through PushKeys. If it cannot be made, termkey_ stays null and the other methods check for
// that, so mouse reports still get through but no keys.
TerminalKeys::TerminalKeys(const char* term)
    : termkey_(termkey_new_abstract(term != nullptr && *term != '\0' ? term : "xterm",
                                    TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS)) {
  // Backspace sends DEL on most terminals.
  if (termkey_ != nullptr)
    termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
}

TerminalKeys::~TerminalKeys() {
  if (termkey_ != nullptr) termkey_destroy(termkey_);
}

void TerminalKeys::PushKeys(std::string_view bytes) {
  if (termkey_ == nullptr) return;
  while (!bytes.empty()) {
    const size_t taken = termkey_push_bytes(termkey_, bytes.data(), bytes.size());
    // libtermkey takes as many bytes as its buffer has room for, so the rest is offered again. A
    // count of 0 or -1 means no progress, and going on would loop for ever.
    if (taken == 0 || taken == static_cast<size_t>(-1)) break;
    bytes.remove_prefix(taken);
  }
}

// Decodes "button;column;row", with cells counted from 1. "0;11;6" ending in 'M' presses the left
// button over column 10, row 5, and the same ending in 'm' releases it. buttons_ lives on between
// reports because each one names a single button, while a press hands out all that are held.
void TerminalKeys::TakeMouse(std::string_view parameters, char final_byte) {
  int values[3] = {0, 0, 0};
  int index = 0;
  for (const char character : parameters) {
    if (character == ';') {
      // A fourth parameter would write past values, so such a report is dropped.
      if (++index == 3) return;
    } else {
      values[index] = values[index] * 10 + (character - '0');
    }
  }
  // Exactly three parameters are needed, and a column or row of 0 would wrap round when 1 is taken
  // off below.
  if (index != 2 || values[1] < 1 || values[2] < 1) return;
  const int code = values[0];
  // The wheel makes no button of a PC mouse.
  if ((code & 64) != 0) return;
  static constexpr uint8_t kButtons[4] = {kMouseLeft, kMouseMiddle, kMouseRight, 0};
  const uint8_t button = kButtons[code & 3];
  // Bit 32 marks movement. It changes no button, so a drag (code 32) reports the new cell with the
  // buttons already held.
  const bool motion = (code & 32) != 0;
  if (final_byte == 'm') {
    buttons_ &= static_cast<uint8_t>(~button);
  } else if (!motion) {
    buttons_ |= button;
  }
  TerminalKeyPress press;
  press.mouse = true;
  press.column = static_cast<uint16_t>(values[1] - 1);
  press.row = static_cast<uint16_t>(values[2] - 1);
  press.buttons = buttons_;
  ready_.push_back(press);
}

void TerminalKeys::Push(std::string_view bytes) {
  static constexpr std::string_view kMouseStart = "\x1b[<";
  std::string joined;
  if (!partial_mouse_.empty()) {
    // bytes is only a view, so the joined text must live in a string that outlasts the loop.
    joined = std::move(partial_mouse_) + std::string(bytes);
    partial_mouse_.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    const size_t start = bytes.find(kMouseStart);
    if (start == std::string_view::npos) {
      // A read that ends inside the introducer keeps that part for the next.
      size_t keep = std::min(bytes.size(), kMouseStart.size() - 1);
      while (keep > 0 && bytes.substr(bytes.size() - keep) != kMouseStart.substr(0, keep)) --keep;
      // Text ending in "ab" and an Esc passes on "ab" and holds the Esc, which may begin a report.
      // Next releases it to the keys when forced.
      PushKeys(bytes.substr(0, bytes.size() - keep));
      partial_mouse_ = std::string(bytes.substr(bytes.size() - keep));
      return;
    }
    PushKeys(bytes.substr(0, start));
    // The keys before the report come first.
    TerminalKeyPress press;
    while (NextFromTermkey(press, false)) ready_.push_back(press);
    size_t end = start + kMouseStart.size();
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
      ++end;
    if (end == bytes.size()) {
      // The final byte has not come yet, so the report is held from its Esc on. "0;1" in one read
      // and "1;6M" in the next are then decoded together as "0;11;6".
      partial_mouse_ = std::string(bytes.substr(start));
      return;
    }
    if (bytes[end] == 'M' || bytes[end] == 'm') {
      const size_t first = start + kMouseStart.size();
      TakeMouse(bytes.substr(first, end - first), bytes[end]);
      bytes.remove_prefix(end + 1);
    } else {
      // Not a mouse report after all: its bytes go to the keys.
      PushKeys(bytes.substr(start, end - start));
      // The byte that broke the report stays in bytes and is looked at again, as it may be the Esc
      // of a real one.
      bytes.remove_prefix(end);
    }
  }
}

// ready_ goes first because its events were sent before anything still in libtermkey's buffer. A
// false return means that no key is complete yet.
bool TerminalKeys::Next(TerminalKeyPress& press, bool force) {
  if (!ready_.empty()) {
    press = ready_.front();
    ready_.pop_front();
    return true;
  }
  // Bytes held as a possible mouse report are keys once the wait is over
  // (an Esc alone).
  if (force && !partial_mouse_.empty()) {
    PushKeys(partial_mouse_);
    partial_mouse_.clear();
  }
  return NextFromTermkey(press, force);
}

bool TerminalKeys::NextFromTermkey(TerminalKeyPress& press, bool force) {
  if (termkey_ == nullptr) return false;
  for (;;) {
    TermKeyKey key{};
    const TermKeyResult result =
        force ? termkey_getkey_force(termkey_, &key) : termkey_getkey(termkey_, &key);
    // Remembers for Pending whether libtermkey holds the start of a sequence, which tells the
    // caller that a forced call may still bring a key.
    pending_ = result == TERMKEY_RES_AGAIN;
    if (result != TERMKEY_RES_KEY) return false;
    // press is overwritten even by keys that are then skipped, so it means something only when the
    // method returns true.
    press = Translate(key);
    // Keys no PC key stands for (unknown sequences) are skipped.
    if (press.key != HostKey::kNone || press.keystroke != 0) return true;
  }
}

// Without a decoder a fixed 50 ms keeps the caller's timeout usable.
int TerminalKeys::wait_ms() const {
  return termkey_ != nullptr ? termkey_get_waittime(termkey_) : 50;
}

}  // namespace pc::host
