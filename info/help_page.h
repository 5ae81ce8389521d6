#pragma once
// The help page of the play loop (F1): every key of the player in two
// columns of the new style lettering.
#include "selector/pages.h"

// The blanks in front of every line of the right column.
inline constexpr std::size_t kHelpRightColumnIndent = 70;

// Top 20, LineHeight 15, revealed at once; the left column's lines, a
// restart at the top, then the right column's.
MessagePage HelpPage();
// Shows the page until a key; the old style is selected again afterwards.
void ShowHelp();
