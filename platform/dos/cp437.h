#pragma once
// Code page 437, the PC's character set, beside the host's UTF-8: one table of
// all 256 characters as the VGA shows them, for every conversion either way.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// What becomes of the control bytes 01h-1Fh and 7Fh on the way to UTF-8.
enum class Cp437Controls : uint8_t {
  kKept,     // as they are: the console's copy on a terminal, where CR and LF act
  kSymbols,  // as the characters the screen shows for them (01h is a smiling face)
};

// The Unicode character the VGA shows for one CP437 byte (01h is a smiling face).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends one Unicode code point to out as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

// CP437 bytes as UTF-8 host text.
std::string Cp437ToUtf8(std::string_view text, Cp437Controls controls);

// UTF-8 host text as CP437 bytes ('?' for characters CP437 lacks; invalid
// UTF-8 bytes are kept as they are).
std::string HostToCp437(std::string_view host_text);

}  // namespace pc
