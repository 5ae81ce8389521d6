#pragma once
// Message pages: a few lines of style lettering on the 640x480 screen, over
// the message background picture when the messagebackground setting is on,
// drawn while the palette is black and shown in one step. And TilePicture,
// which covers a rectangle of the screen with copies of a picture.
#include <cstdint>
#include <string_view>

#include "graphics/desktop.h"

// 640x480 with every palette entry black; the background picture
// (ORBANDEL.PAK item 3, 320x240, drawn doubled with in-between pixels
// averaged) when the setting asks for it. Lines start at top, line_height apart.
void OpenMessagePage(uint16_t top, int32_t line_height);
// The next line, centred (accents folded to plain letters). An empty text
// draws nothing but still takes its line.
void MessageLine(std::string_view text);
// The next line from x = 20.
void MessageLineLeft(std::string_view text);
// The line counter back to 0: the next line is drawn at the top again.
void RestartMessageLines();
// A grey ramp in all 256 entries: entry i is i div 4 in red, green and blue.
void RevealMessagePage();
// Back to 80x25 colour text.
void CloseMessagePage();

// Covers (x0, y0) to (x1, y1), both exclusive at the far end, with copies of
// ORBANDEL.PAK item item through transform, left to right and top to
// bottom; copies at the right and bottom edges are cropped (raw pictures).
void TilePicture(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint8_t item,
                 PixelMap transform);
