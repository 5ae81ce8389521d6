/*
 * Keeps three credit sentences scrambled at compile time and restores a plain string at each call,
 * while the contact lines are stored as ordinary text with their positions.
 */
#include "info/credits.h"

#include "support/format.h"
#include "support/scrambled.h"

namespace {

// The module page cuts this text by position: characters 0 to 14 are the name, 15 is the blank,
// and the rest starts at 16. A name of another length needs those cuts changed.
constexpr auto kFirst = Scramble("Orbandel Player written in 2026 by the Orbandel team");
// The leading blank separates it from the program's name, to which it is appended directly.
constexpr auto kSecond = Scramble(" is playing this module for you");
constexpr auto kNewerVersion = Scramble("A newer one may wait where you got this one");

}  // namespace

std::string FirstCreditText() { return Unscramble(kFirst); }

std::string SecondCreditText() { return Unscramble(kSecond); }

std::string NewerVersionText() { return Unscramble(kNewerVersion); }

std::array<ContactLine, kContactLines> ContactLines() {
  return {{
      {20, 20, true, std::string(ProgramTitle)},
      {20, 50, false, "by the Orbandel team, 2026"},
      {200, 20, false, "Player, selector and database: the Orbandel team"},
      {200, 35, false, "Pictures and lettering: drawn by the team's own code"},
      {200, 50, false, "Lettering from the Play and DejaVu font families"},
      {200, 65, false, "Sound: the Gravis UltraSound's own voices"},
      {20, 100, true, "Questions, faults and ideas"},
      {20, 130, true, "go to the Orbandel team"},
      {20, 160, true, "through the project's own pages."},
      {20, 190, true, "New versions come out there"},
      {20, 220, true, "together with their source,"},
      {20, 250, true, "free to copy and to pass on."},
      {20, 310, true, "Thank you for listening!"},
      {20, 340, true, "Press a key to go back"},
  }};
}
