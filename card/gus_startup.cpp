// The start-up check of the card and its four diagnosis screens.
#include <string>
#include <vector>

#include "card/gus.h"
#include "card/gus_private.h"
#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "shell/cmdline.h"
#include "support/format.h"
#include "support/scrambled.h"
#include "support/textout.h"

namespace {

// The smallest count GusReset accepts, so the count itself cannot make GusOpen or GusReset fail.
constexpr uint8_t kStartupVoices = 14;

enum ExitCode : uint8_t {
  kNoConfiguration = 0,
  kCardNotFound = 2,
  kOpenFailed = 3,
  kResetFailed = 4
};

constexpr auto kTitle = Scramble("Orbandel Player - Gravis UltraSound required");

// A line of a diagnosis: with colour markup, or written as it stands in the
// current colour.
struct Line {
  bool markup;
  std::string text;
};

Line Markup(std::string text) { return {true, std::move(text)}; }
Line Plain(std::string text) { return {false, std::move(text)}; }

// Only the plain branch adds a line end here, so a line's text must not bring its own.
void WriteLines(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (line.markup) {
      WriteMarkupLine(line.text);
    } else {
      DosWriteText(line.text + "\r\n");
    }
  }
}

// Does not return, and GusStartupCheck depends on that: with neither a configuration nor the word
// gus it must not go on to the card.
[[noreturn]] void NoConfiguration() {
  ClearScreen();
  // A filled square in code page 437. The space also ends the hexadecimal escape, which would
  // otherwise swallow a following hex digit, such as the A of "And" in the last line below.
  const std::string box = "\xFE ";
  WriteLines({
      Plain(Unscramble(kTitle)),
      Plain(""),
      Plain("Sorry, but this player requires a Gravis UltraSound. If you do not have one,"),
      Plain("please try this player on one of your friends' computer which contains a GUS,"),
      Plain("you will not be disappointed! This is an unique player with totally new"),
      Plain("features, you will like it! (If you want to start OP without a GUS, use /GUS)"),
      Plain(""),
      Plain(box + "Pattern Tracking, Musical Score, Piano Play, Oscilloscope, Deck Mode"),
      Plain(box + "Volume Bars (Standard/3D), Disappearing Lines"),
      Plain(box + "Frequency Curve Mode, Volume Curve Mode"),
      Plain(""),
      Plain(box + "Ultra-High Quality Playing (16bit, 44KHz, Stereo, 32 channels)"),
      Plain(box + "Built-In Module Database"),
      Plain(box + "Extended Fileselector"),
      Plain(box + "Awesome Graphics"),
      Plain(box + "Spectacular Design"),
      Plain(""),
      Plain("\xAF And many-many more! \xAE"),
  });
  DosExit(kNoConfiguration);
}

// Builds the general advice first and appends the Windows part when there is a name, so both go
// out in one pass. The port shown is the one just probed, from ULTRASND or from the search with
// its 220h fallback.
[[noreturn]] void CardNotFound(uint16_t port, std::string_view windows_name) {
  const std::string tool = GusSetupToolName();
  DosWriteText("\r\n");
  ClearScreen();
  std::vector<Line> lines = {
      Markup("\\BCannot find\\7 an UltraSound card at specified port \\B(" + Hex(port) + "h)\\7"),
      Markup("Please check if the UltraSound \\Benvironment variable\\7 is correctly set."),
      Markup("If it's incorrect, please run the Gravis UltraSound \\Bsetup\\7 to correct"),
      Plain("this problem."),
      Markup(""),
      Markup("Note: you sould start \\B" + tool + "\\7 to check if the soundcard is surely not"),
      Markup("accessible. If \\B" + tool +
             "\\7 displays a \\Ccard is busy\\7 or similar error message,"),
      Markup("your Gravis UltraSound is unaccessible (maybe due to a previously"),
      Plain("started program)."),
      Markup(""),
  };
  if (!windows_name.empty()) {
    const std::vector<Line> windows = {
        Markup("Warning! \\E" + std::string(windows_name) +
               "\\7 is running! If there is a \\EMIDI/Wave player\\7 running"),
        Markup("in the background that may cause DOS programs not to be able to output"),
        Markup(
            "music. Please \\Bshut the player down\\7 (or stop playing music) and run OP again!"),
        Plain("(maybe you will need to restart the command prompt, too)"),
        Markup(""),
        Markup("If there aren't any background players, you may have to \\Bquit\\7 the DOS prompt"),
        Markup("and \\Bstart\\7 it again. If this doesn't help, please \\Brestart\\7 Windows."),
        Markup("Note: you should start \\B" + tool +
               "\\7 under the DOS prompt to reinitialize the card,"),
        Markup("otherwise you will not hear some instruments."),
        Markup(""),
        Markup(
            "If it still isn't working, please read the instructions in the \\Btroubleshooting\\7"),
        Markup("part of the \\Bdocumentation\\7 or in \\BORB97.BAT\\7!"),
    };
    lines.insert(lines.end(), windows.begin(), windows.end());
  }
  WriteLines(lines);
  DosExit(kCardNotFound);
}

// Reached for each way GusOpen can return false: an IRQ above 15 or a DMA channel above 7, a
// failed probe, or a reset that leaves the card not running.
[[noreturn]] void OpenFailed() {
  DosWriteText("\r\n");
  WriteLines({
      Plain("Could not initialize the UltraSound for use."),
      Plain(""),
      Plain("This is possibly due to an invalid IRQ or DMA setting."),
      Plain("Please run the GUS Setup to correct this problem."),
      Plain("(Select another IRQ and/or DMA channel)"),
  });
  DosExit(kOpenFailed);
}

[[noreturn]] void ResetFailed() {
  DosWriteText("\r\n");
  WriteLines({
      Plain("Could not reset the UltraSound."),
      Plain(""),
      Plain("Please try to run the program again, and if it still doesn't work, try to run"),
      Plain(GusSetupToolName() + " to (re)initialize the card."),
  });
  DosExit(kResetFailed);
}

}  // namespace

// Runs search, probe, open and reset in that order. Each failing stage ends the program inside its
// screen function, so a return means the card came out of reset running with 14 voices.
void GusStartupCheck(std::string_view windows_name) {
  gus::UnitState& state = gus::State();
  VideoSetCursorPosition(0, 23, 0);
  if (!state.configuration_read) {
    // A whole ULTRASND skips this branch, so the word gus does not move the program away from a
    // configured port.
    if (!WordPresent("gus")) NoConfiguration();
    state.config = GusConfig{};
    // When no port answers, the default 220h stays and configuration_read remains false; the probe
    // below then decides.
    if (const uint16_t found = GusFindCard(); found != 0) {
      state.config.port = found;
      state.configuration_read = true;
      state.found_by_search = true;
    }
  }
  // Besides testing the card, this puts the base on the chosen port, since a search without a
  // result leaves it at 260h.
  if (!GusProbe(state.config.port)) CardNotFound(state.config.port, windows_name);
  if (!GusOpen(state.config, kStartupVoices)) OpenFailed();
  // GusOpen has already reset the card once. This further reset leaves the mix control, latches
  // and hooked vectors as GusOpen set them and ends with the master IRQ enabled.
  if (!GusReset(kStartupVoices)) ResetFailed();
}
