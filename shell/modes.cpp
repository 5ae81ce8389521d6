// The display-mode hook table and the shell's mode start.
#include "shell/modes.h"

#include "display/bars.h"
#include "display/curves.h"
#include "display/deck.h"
#include "display/gbars.h"
#include "display/header_band.h"
#include "display/hline.h"
#include "display/lines.h"
#include "display/norm.h"
#include "display/piano.h"
#include "display/scope.h"
#include "display/score.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "shell/shell.h"

// The graphics modes share their quit-armed looks (display/header_band.h):
// BARS and LINES swap the band's colour, the others tint the palette red and
// leave its undo to the shell.
const std::array<DisplayModeHooks, kDisplayModeCount + 1> DisplayModes = {{
    {"", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"NORM", NormStartMode, NormUpdateMode, NormArmMode, NormDisarmMode, nullptr},
    {"SCORE", ScoreStartMode, ScoreUpdateMode, RedTintArmMode, nullptr, nullptr},
    {"BARS", BarsStartMode, BarsUpdateMode, HeaderSwapArmMode, HeaderSwapDisarmMode, nullptr},
    {"LINES", LinesStartMode, LinesUpdateMode, HeaderSwapArmMode, HeaderSwapDisarmMode, nullptr},
    {"GBARS", GbarsStartMode, GbarsUpdateMode, RedTintArmMode, nullptr, GbarsLeaveMode},
    {"FREQC", FreqcStartMode, CurvesUpdateMode, RedTintArmMode, nullptr, nullptr},
    {"VOLC", VolcStartMode, CurvesUpdateMode, RedTintArmMode, nullptr, nullptr},
    {"HLINE", HlineStartMode, HlineUpdateMode, RedTintArmMode, nullptr, nullptr},
    {"PIANO", PianoStartMode, PianoUpdateMode, RedTintArmMode, nullptr, nullptr},
    {"SCOPE", ScopeStartMode, ScopeUpdateMode, RedTintArmMode, nullptr, ScopeLeaveMode},
    {"DECK", DeckStartMode, DeckUpdateMode, RedTintArmMode, nullptr, DeckLeaveMode},
}};

namespace {

// The disappearing lines' screen, which the shell sets itself.
TGrafDesktop lines_desktop;
constexpr uint8_t kLinesDashThickness = 2;

}  // namespace

const DisplayModeHooks& ModeHooks(uint8_t mode) {
  return mode <= kDisplayModeCount ? DisplayModes[mode] : DisplayModes[0];
}

void StartShellMode() {
  if (GetChannelCount() == 0) shell.DisplayMode = NORM;
  shell.QuitArmed = false;
  if (const auto leave = ModeHooks(shell.PreviousMode).LeaveMode) leave();
  shell.PreviousMode = shell.DisplayMode;
  // LINES gets its 800x600 screen and its layout from the shell: the dash
  // thickness and a column value that centres the used channels.
  if (shell.DisplayMode == LINES) {
    lines_desktop.Init(kSelector800x600, true);
    SetLinesLayout(kLinesDashThickness, static_cast<int16_t>(16 - GetUsedChannelCount() / 2));
  }
  ModeHooks(shell.DisplayMode).StartMode();
}

void UpdateShellMode() {
  if (const auto update = ModeHooks(shell.DisplayMode).UpdateMode) update();
}

void ArmShellMode() {
  if (const auto arm = ModeHooks(shell.DisplayMode).ArmMode) arm();
}

void DisarmShellMode() {
  if (const auto disarm = ModeHooks(shell.DisplayMode).DisarmMode) disarm();
}
