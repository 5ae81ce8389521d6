#include "platform/input/typed_keys.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/input/keyboard_device.h"

namespace pc {

namespace {

struct NamedKey {
  std::string_view name;
  HostKey key;
};
// clang-format off
constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {"enter", HostKey::kEnter}, {"escape", HostKey::kEscape}, {"esc", HostKey::kEscape},
    {"tab", HostKey::kTab}, {"backspace", HostKey::kBackspace}, {"space", HostKey::kSpace},
    {"insert", HostKey::kInsert}, {"delete", HostKey::kDelete}, {"home", HostKey::kHome},
    {"end", HostKey::kEnd}, {"pgup", HostKey::kPageUp}, {"pgdn", HostKey::kPageDown},
    {"up", HostKey::kUp}, {"down", HostKey::kDown}, {"left", HostKey::kLeft},
    {"right", HostKey::kRight},
    {"f1", HostKey::kF1}, {"f2", HostKey::kF2}, {"f3", HostKey::kF3}, {"f4", HostKey::kF4},
    {"f5", HostKey::kF5}, {"f6", HostKey::kF6}, {"f7", HostKey::kF7}, {"f8", HostKey::kF8},
    {"f9", HostKey::kF9}, {"f10", HostKey::kF10}, {"f11", HostKey::kF11},
    {"f12", HostKey::kF12},
}};
// clang-format on

struct ModifierPrefix {
  std::string_view prefix;
  uint8_t modifier;
};
constexpr std::array<ModifierPrefix, 3> kModifierPrefixes = {{
    {"alt+", kHostAlt},
    {"ctrl+", kHostCtrl},
    {"shift+", kHostShift},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// The keypad comes last in HostKey, so the main keys are found first.
bool KeyForCharacter(char character, HostKey& key, uint8_t& modifiers) {
  for (int candidate = 1; candidate < static_cast<int>(HostKey::kNumLock); ++candidate) {
    for (const uint8_t shift : {uint8_t{0}, uint8_t{kHostShift}}) {
      const uint16_t code = TranslateHostKey(static_cast<HostKey>(candidate), shift);
      if (code != 0 && (code & 0xFF) == static_cast<uint8_t>(character)) {
        key = static_cast<HostKey>(candidate);
        modifiers = shift;
        return true;
      }
    }
  }
  return false;
}

bool ParseKeyName(std::string_view name, HostKey& key, uint8_t& modifiers) {
  modifiers = 0;
  for (;;) {
    bool found = false;
    for (const ModifierPrefix& prefix : kModifierPrefixes) {
      if (name.size() > prefix.prefix.size() &&
          Lower(name.substr(0, prefix.prefix.size())) == prefix.prefix) {
        modifiers |= prefix.modifier;
        name.remove_prefix(prefix.prefix.size());
        found = true;
      }
    }
    if (!found) break;
  }
  const std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) {
      key = named.key;
      return true;
    }
  }
  if (name.size() != 1 || name[0] < ' ' || name[0] > '~') return false;
  const bool ctrl_or_alt = (modifiers & (kHostCtrl | kHostAlt)) != 0;
  const char character = ctrl_or_alt ? static_cast<char>(std::tolower(name[0])) : name[0];
  uint8_t shift = 0;
  if (!KeyForCharacter(character, key, shift)) return false;
  modifiers |= shift;
  return true;
}

void TypedKeys::Key(HostKey key, uint8_t modifiers) {
  waiting_.push_back({false, key, modifiers, 0});
}

void TypedKeys::Keystroke(uint16_t keystroke) {
  waiting_.push_back({true, HostKey::kNone, 0, keystroke});
}

void TypedKeys::Text(std::string_view text) {
  for (const char c : text) {
    HostKey key = HostKey::kNone;
    uint8_t modifiers = 0;
    if (KeyForCharacter(c, key, modifiers)) {
      Key(key, modifiers);
    } else {
      Keystroke(static_cast<uint8_t>(c));
    }
  }
}

bool TypedKeys::Deliver(KeyboardDevice& keyboard) {
  keyboard.Drain();
  if (waiting_.empty() || !keyboard.QueueEmpty()) return false;
  const Typed next = waiting_.front();
  waiting_.pop_front();
  if (next.is_keystroke) {
    KeyboardTypeKeystroke(next.keystroke);
  } else {
    KeyboardPressKey(next.key, next.modifiers);
    KeyboardReleaseKey(next.key, next.modifiers);
  }
  keyboard.Drain();
  return true;
}

}  // namespace pc
