/*
 * Turns two fixed tables of key descriptions into one page and shows it until a key. The page has
 * no notion of columns: the left table is added first, a restart entry sends the position back to
 * the top, and the right table follows with blanks in front of each line. The texts merely
 * describe the keys, so a changed key needs its line changed here as well.
 */
#include "info/help_page.h"

#include <string_view>

#include "support/messagepage.h"

namespace {

// With 30 lines at a spacing of 15 from y 20, the last one stands at 455, close to the bottom of a
// 480-row page.
constexpr std::string_view kLeftColumn[] = {
    "General Keys:",
    "    F1: Online help",
    "    Ctrl+F1: Screenshot",
    "    Escape twice: Quit player",
    "",
    "Module Specific Keys:",
    "    Page Up: Previous pattern",
    "    Page Down: Next pattern",
    "    Ctrl+Enter: Next module",
    "    Alt+Enter: Previous module",
    "    Ctrl+Home: Restart song",
    "    Up/Down: Goto previous/next channel",
    "    1...0: Toggle channel (1-10)",
    "    Alt+S: Solo channel",
    "    Alt+P: Pause/Restart module",
    "    [ ]: Set panning",
    "    ( ): Set volume",
    "    Ctrl+F: Flip Stereo",
    "    Ctrl+R: Turn on all channels",
    "    Ctrl+A: Save volume and panning options",
    "    Ctrl+L: Load volume and panning options",
    "    Ctrl+D: Set default volume and panning",
    "",
    "Mode Specific Keys:",
    "    M: Set madness level in score mode",
    "    O: Display all instruments in one score,",
    "       or draw each in a separate",
    "    T: Switch zero-bar displaying at 3D Bars",
    "    F: Select fade mode at Highline mode",
    "    Y: Switch plasma effcet displaying at scope mode",
};

// Some keys stand in both tables with different meanings, such as Alt+S and Alt+P, because the
// selector and the play loop each have their own.
constexpr std::string_view kRightColumn[] = {
    "Mode Selection Keys:",
    "    N: Pattern tracking mode (normal)",
    "    S: Notes mode",
    "    P: Piano mode",
    "    E: Scope mode",
    "    D: Deck mode",
    "    L: Disappearing lines mode",
    "    B: Graphic bars",
    "    G: 3D bars",
    "    C: Frequency curve mode",
    "    V: Volume curve mode",
    "",
    "Fileselector Keys:",
    "    Enter: Load module",
    "    Alt+I: Display information on module",
    "    Alt+G: Display information on the directory",
    "    Alt+P: Display program information",
    "    Alt+O: Display authors",
    "    Alt+E: Test Gravis UltraSound Memory",
    "    Alt+D: Show database",
    "    Alt+S: Add all unknown modules to database",
    "    Alt+N: Sort by filename",
    "    Alt+T: Sort by title",
    "    Alt+A: Sort by author's name",
    "    Alt+C: Sort by number of channels",
    "    Alt+Z: Sort by size",
    "    Alt+M: Sort by time",
};

}  // namespace

MessagePage HelpPage() {
  MessagePage page;
  page.style = PageStyle::kNewStyle;
  page.top = 20;
  page.line_height = 15;
  page.revealed_first = true;
  for (const std::string_view line : kLeftColumn) page.Left(std::string(line));
  // Without this entry the right column would carry on below the left one, at y 470.
  page.lines.push_back({MessagePageLine::Place::kRestart, 0, 0, {}});
  const std::string indent(kHelpRightColumnIndent, ' ');
  for (const std::string_view line : kRightColumn) page.Left(indent + std::string(line));
  return page;
}

void ShowHelp() {
  ShowPageAndWait(HelpPage(), 0);
  // The help page is in the new style, so the old one is selected again for what is drawn next.
  SelectPageStyle(PageStyle::kOldStyle);
}
