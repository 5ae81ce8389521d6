#pragma once
// Style lettering: text drawn from glyph pictures in a style pack (item c + 1
// is the glyph of character code c: a GFX header without a palette, then raw
// brightness levels), blended so that it only ever brightens the screen.
#include <cstdint>
#include <string_view>

#include "packs/pack.h"

// The style pack open now ("oldstyle" or "newstyle" + ".PAK") and its
// brightness factor.
extern TPack StylePack;
extern double StyleFactor;

// Closes the open style pack and opens ProgramDir + style + ".PAK".
void OpenStylePack(std::string_view style, double factor);

// Accents are folded to plain letters first. A character without a glyph is
// skipped; a space advances by the glyph width of "j"; neighbours overlap by
// 2 pixels. Stops the program when a glyph's item lies outside the pack.
void DrawStyleText(uint16_t x, uint16_t y, std::string_view text);
// The sum of (glyph width - 1) over the characters that have a glyph.
uint16_t StyleTextWidth(std::string_view text);
// At x = XRes div 2 - StyleTextWidth div 2.
void DrawStyleTextCentred(uint16_t y, std::string_view text);

// The two blends of the lettering: the brighter of screen and glyph, and
// the same with the glyph scaled by StyleFactor (at most 255).
uint8_t BlendMax(uint16_t screen_x, uint16_t screen_y, uint16_t column, uint16_t row,
                 uint8_t pixel);
uint8_t BlendScaledMax(uint16_t screen_x, uint16_t screen_y, uint16_t column, uint16_t row,
                       uint8_t pixel);
