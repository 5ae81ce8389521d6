#pragma once
// Display mode DECK: a tape-deck panel of seven buttons in the middle of an
// 800x600 screen, clicked with the mouse (previous module, previous order,
// stop, pause, play, next order, next module), with the module's author,
// title and a one-line summary above it and the list of display modes below,
// all in the old-style lettering. The only mode with the mouse cursor. The
// module buttons post the key the shell takes for the next or previous
// module and keep the deck screen up across that module start.
#include <cstdint>
#include <string>
#include <string_view>

// The shell's hooks for this mode (the quit-armed look is the shared tint).
void DeckStartMode();
void DeckUpdateMode();
void DeckLeaveMode();
// One frame without the wait for the retrace that DeckUpdateMode makes first:
// the title lines when the module's texts changed, then a click if the left
// button is down.
void DeckFrame();

// Geometry: the deck picture's top-left corner, and button k (0..6) covering
// x DeckX + 40k .. DeckX + 40k + 40 and y DeckY .. DeckY + 41.
constexpr int kDeckButtons = 7;
constexpr int kDeckButtonPitch = 40;
constexpr int kDeckButtonHeight = 41;
int DeckX();
int DeckY();

// The summary line under the title: orders, patterns, 64 rows per order and
// the estimated length, for example "2 orders, 1 pattern, 128 rows (01:17)".
std::string DeckSummary(int orders, int patterns, int32_t length_seconds);
// The author as the deck shows it: cut before its first "/", at most 30
// characters.
std::string DeckAuthor(std::string_view author);
