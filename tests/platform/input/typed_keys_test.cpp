// Key names as machine scripts write them, checked by the keystroke each
// name makes on the PC (interrupt 16h function 10h form).
#include "platform/input/typed_keys.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/input/host_input.h"

namespace {

// Feeds key names to the parser and runs the key and modifiers it returns through the translation,
// so a wrong answer from either step shows as a wrong keystroke. One test walks a table of
// accepted names; the other offers text that must be refused. The high byte of a keystroke is the
// scan code and the low byte the character: Ctrl+A is 0x1E01, scan code 1Eh with character 1.
struct NameCase {
  std::string_view name;
  uint16_t keystroke;
};

// clang-format off
constexpr NameCase kNames[] = {
    {"Enter", 0x1C0D},      {"enter", 0x1C0D},      {"Escape", 0x011B},     {"Esc", 0x011B},
    {"F1", 0x3B00},         {"f10", 0x4400},        {"Up", 0x48E0},         {"PgDn", 0x51E0},
    {"PgUp", 0x49E0},       {"Home", 0x47E0},       {"Tab", 0x0F09},        {"Space", 0x3920},
    {"Backspace", 0x0E08},  {"a", 0x1E61},          {"A", 0x1E41},          {"(", 0x0A28},
    {")", 0x0B29},          {"[", 0x1A5B},          {"]", 0x1B5D},          {"0", 0x0B30},
    {"Alt+E", 0x1200},      {"alt+e", 0x1200},      {"Alt+Enter", 0x1C00},  {"Ctrl+Enter", 0x1C0A},
    {"Ctrl+F1", 0x5E00},    {"Ctrl+Home", 0x77E0},  {"Ctrl+A", 0x1E01},     {"ctrl+l", 0x260C},
    {"Shift+Tab", 0x0F00},  {"Alt+S", 0x1F00},      {"Alt+M", 0x3200},
};
// clang-format on

TEST(KeyNames, EachNameTypesItsKeystroke) {
  for (const NameCase& name : kNames) {
    pc::HostKey key = pc::HostKey::kNone;
    uint8_t modifiers = 0;
    ASSERT_TRUE(pc::ParseKeyName(name.name, key, modifiers)) << name.name;
    EXPECT_EQ(pc::TranslateHostKey(key, modifiers), name.keystroke) << name.name;
  }
}

TEST(KeyNames, AnythingElseIsNoKey) {
  // A modifier with no key after it, a letter too many and an unknown modifier must each fail.
  for (const std::string_view name : {"", "Enterr", "Alt+", "Ctrl+", "ab", "F13", "Hyper+a", "é"}) {
    pc::HostKey key = pc::HostKey::kNone;
    uint8_t modifiers = 0;
    EXPECT_FALSE(pc::ParseKeyName(name, key, modifiers)) << name;
  }
}

}  // namespace
