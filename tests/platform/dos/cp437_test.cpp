// CP437 both ways: what the screen shows as host text, the console's copy
// for a terminal, and host names as CP437.
#include "platform/dos/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, BytesBecomeTheCharactersTheScreenShows) {
  struct TextCase {
    std::string cp437;
    std::string utf8;
  };
  const TextCase cases[] = {
      {"Orbandel Player", "Orbandel Player"},
      {"\x01\x7F", "\u263A\u2302"},
      {"\x80\x9B\xB0\xC4\xDB", "\u00C7\u00A2\u2591\u2500\u2588"},
      {"\xE1\xE6\xFE\xFF", "\u00DF\u00B5\u25A0\u00A0"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(pc::Cp437ToUtf8(c.cp437, pc::Cp437Controls::kSymbols), c.utf8) << c.utf8;
  }
}

// The console's host copy keeps the control bytes, so a terminal acts on
// them, and converts the rest as the screen shows it.
TEST(Cp437, ConsoleCopyKeepsControlBytes) {
  EXPECT_EQ(pc::Cp437ToUtf8("A\r\n\x07\t\x7F\x01", pc::Cp437Controls::kKept),
            "A\r\n\x07\t\x7F\x01");
  EXPECT_EQ(pc::Cp437ToUtf8("\x82t\xE9 \xC4\xC4", pc::Cp437Controls::kKept),
            "\u00E9t\u0398 \u2500\u2500");
  EXPECT_EQ(pc::Cp437ToUtf8(std::string("a\0b", 3), pc::Cp437Controls::kSymbols),
            std::string("a\0b", 3));
}

TEST(Cp437, HostTextBecomesCp437) {
  EXPECT_EQ(pc::HostToCp437("plain"), "plain");
  EXPECT_EQ(pc::HostToCp437("caf\xC3\xA9"), "caf\x82");  // é
  EXPECT_EQ(pc::HostToCp437("\xC3\x9C"
                            "ber"),
            "\x9A"
            "ber");                                 // Ü
  EXPECT_EQ(pc::HostToCp437("\xE2\x82\xAC"), "?");  // € is not in CP437
  EXPECT_EQ(pc::HostToCp437("bad\xFF"), "bad\xFF");
  EXPECT_EQ(pc::HostToCp437("\xC0\xAF"), "?");  // an overlong '/' stays no separator
  // Every upper-half byte comes back from its own Unicode character.
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string cp437(1, static_cast<char>(byte));
    EXPECT_EQ(pc::HostToCp437(pc::Cp437ToUtf8(cp437, pc::Cp437Controls::kSymbols)), cp437) << byte;
  }
}

}  // namespace
