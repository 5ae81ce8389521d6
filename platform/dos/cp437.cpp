#include "platform/dos/cp437.h"

#include <algorithm>
#include <array>

namespace pc {

namespace {

// Bytes 00h-1Fh and 7Fh as their screen symbols, 20h-7Eh as ASCII, and the
// upper half.
// clang-format off
constexpr std::array<char16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on
constexpr size_t kUpperHalf = 0x80;

constexpr bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// One UTF-8 sequence at the front of text: its code point and length; a
// length of 0 when the bytes are no valid sequence.
struct Utf8Sequence {
  char32_t code_point = 0;
  size_t length = 0;
};
Utf8Sequence ReadUtf8(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  Utf8Sequence sequence;
  if ((lead & 0xE0) == 0xC0) {
    sequence = {char32_t{lead} & 0x1Fu, 2};
  } else if ((lead & 0xF0) == 0xE0) {
    sequence = {char32_t{lead} & 0x0Fu, 3};
  } else if ((lead & 0xF8) == 0xF0) {
    sequence = {char32_t{lead} & 0x07u, 4};
  }
  if (sequence.length == 0 || sequence.length > text.size()) return {};
  for (size_t k = 1; k < sequence.length; ++k) {
    const auto next = static_cast<uint8_t>(text[k]);
    if ((next & 0xC0) != 0x80) return {};
    sequence.code_point = (sequence.code_point << 6) | (next & 0x3Fu);
  }
  return sequence;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

std::string Cp437ToUtf8(std::string_view text, Cp437Controls controls) {
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<uint8_t>(character);
    if (controls == Cp437Controls::kKept && IsControl(byte)) {
      out.push_back(character);
    } else {
      AppendUtf8(out, kCp437[byte]);
    }
  }
  return out;
}

std::string HostToCp437(std::string_view host_text) {
  std::string out;
  out.reserve(host_text.size());
  while (!host_text.empty()) {
    const auto lead = static_cast<uint8_t>(host_text[0]);
    const Utf8Sequence sequence = lead < 0x80 ? Utf8Sequence{} : ReadUtf8(host_text);
    if (sequence.length == 0) {
      out.push_back(static_cast<char>(lead));
      host_text.remove_prefix(1);
      continue;
    }
    // Only the upper half is looked up, so an overlong form never turns into ASCII.
    const auto upper = kCp437.begin() + kUpperHalf;
    const auto found = std::find(upper, kCp437.end(), sequence.code_point);
    out.push_back(found == kCp437.end() ? '?' : static_cast<char>(found - kCp437.begin()));
    host_text.remove_prefix(sequence.length);
  }
  return out;
}

}  // namespace pc
