#pragma once
// Short notices while a module plays, on the screen the display mode shows.
#include <cstddef>
#include <string_view>

// On a text screen: the text, cut or padded to the width, on the bottom row
// in dark grey on light grey, where it stays until the mode draws that row
// again. A graphics screen shows nothing.
void ShowNotice(std::string_view text);
// The same in the first columns of the bottom row only (the rest stays).
void ShowNotice(std::string_view text, std::size_t columns);

// The bell character through the console, as a failed action answers.
void Bell();
