#pragma once
// The program's credit texts, kept scrambled and unscrambled when a page
// shows them, and the contact lines of the second program page.
#include <array>
#include <string>

// The program's name, the year and its makers, in one line; its first 15
// characters are the program's name, its 16th a blank.
std::string FirstCreditText();
// What follows the program's name in the module page's credit line.
std::string SecondCreditText();
// Where a newer version comes from (the program page, once it is a month old).
std::string NewerVersionText();

// A text of the contacts page at (x, y), in the old style lettering or the new.
struct ContactLine {
  int16_t x = 0;
  int16_t y = 0;
  bool old_style = true;
  std::string text;
};
inline constexpr std::size_t kContactLines = 14;
// The program's name first, then the makers' and the distribution's lines.
std::array<ContactLine, kContactLines> ContactLines();
