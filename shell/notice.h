#pragma once
// Short notices while a module plays, on the screen the display mode shows.
#include <string_view>

// On a text screen: the text, cut or padded to the width, on the bottom row
// in dark grey on light grey, where it stays until the mode draws that row
// again. A graphics screen shows nothing.
void ShowNotice(std::string_view text);

// The bell character through the console, as a failed action answers.
void Bell();
