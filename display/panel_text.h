#pragma once
// Texts that the tracking screen and the graphics modes' information panel
// share: the header title, the separation code and the fractions of the
// order, row and pattern fields.
#include <cstddef>
#include <cstdint>
#include <string>

// Length of the header title.
constexpr std::size_t kHeaderTitleLength = 56;

// The product line across the top of every display screen, kept scrambled in
// the program and unscrambled when it is drawn.
std::string HeaderTitle();

// The stereo separation s (-127..127) as two characters: q = -s / 16 (toward
// zero) in decimal, then "M0" for mono, "N" + digit for normal and "R" + digit
// for reversed stereo (127 gives N7, -127 gives R7, 10 gives M0).
std::string SeparationCode(int8_t separation);

// value, "/", count - 1, each with leading zeros to at least 3 digits
// (pattern 5 of 18 gives 005/017).
std::string FractionText(int32_t value, int32_t count);
