#include "platform/host/cp437.h"

#include <cstdint>

#include "platform/dos/cp437.h"

namespace pc::host {

namespace {

constexpr char16_t kLowSymbols[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char character : text) {
    const auto byte = static_cast<uint8_t>(character);
    if (byte < 0x20) {
      AppendUtf8(out, kLowSymbols[byte]);
    } else if (byte < 0x7F) {
      out.push_back(character);
    } else if (byte == 0x7F) {
      AppendUtf8(out, 0x2302);
    } else {
      AppendUtf8(out, Cp437HighCharacter(byte));
    }
  }
  return out;
}

}  // namespace pc::host
