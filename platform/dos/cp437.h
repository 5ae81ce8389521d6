#pragma once
// Code page 437, the PC's character set, beside the host's UTF-8: one table
// of the upper half for every conversion between them.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character of a CP437 byte 80h..FFh.
char16_t Cp437HighCharacter(uint8_t byte);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

// UTF-8 host text as CP437 bytes ('?' for characters CP437 lacks; invalid
// UTF-8 bytes are kept as they are).
std::string HostToCp437(std::string_view host_text);

}  // namespace pc
