#pragma once
// Program text is CP437; the host wants UTF-8 (window titles, terminal output).
#include <string>
#include <string_view>

namespace pc::host {

// Every byte becomes the character the VGA shows for it (0 and 20h-7Eh as in
// ASCII, the other control codes as their symbols: 01h is a smiling face).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace pc::host
