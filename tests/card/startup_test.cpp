// The card's start-up check on the virtual PC: each diagnosis screen with
// its lines and exit code, and the start that goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "card/gus.h"
#include "platform/testing/harness.h"
#include "shell/cmdline.h"
#include "tests/card/card_fixture.h"

namespace {

using card_test::CardMachine;

// A copy of the screen and the outcome, taken because the harness is gone once RunStartup returns.
struct Start {
  pc::Harness::Result result;
  std::vector<std::string> rows;          // the text screen, trailing blanks removed
  std::vector<uint8_t> first_attributes;  // of each row's first cell
};

// Runs the card unit's start-up as the program does, with the command-line
// words given, and saves a screenshot when ORBANDEL_SCREENSHOTS names a folder.
Start RunStartup(const pc::MachineSettings& settings, std::vector<std::string> words = {},
                 std::string windows_name = "", const char* screenshot = nullptr) {
  pc::Harness harness(settings);
  Start start;
  start.result = harness.Run([&] {
    // The words have to be in place before the start-up check, which behaves differently when the
    // word gus is given.
    FillCommandWords(words);
    GusReadConfiguration();
    GusStartupCheck(windows_name);
    // Reached only when the check lets the start go on. The run then ends as kReturned, while a
    // diagnosis screen ends the program itself and gives kExited with its own code.
    return 0;
  });
  // The screen is read after the run, so the rows show what the user is left with after the exit.
  for (int row = 0; row < harness.TextRows(); ++row) {
    start.rows.push_back(harness.TextRow(row));
    start.first_attributes.push_back(harness.TextAttribute(row, 0));
  }
  const char* folder = std::getenv("ORBANDEL_SCREENSHOTS");
  // Both are needed: the folder from the environment and a picture name from the test. Runs
  // without a name never save one.
  if (folder != nullptr && screenshot != nullptr) {
    harness.SaveScreenshot(std::string(folder) + "/" + screenshot + ".png");
  }
  return start;
}

// Cuts out count rows from first on, for comparing a block of text in one go. The range is not
// checked, so first + count must not exceed the number of rows.
std::vector<std::string> Rows(const Start& start, size_t first, size_t count) {
  return {start.rows.begin() + first, start.rows.begin() + first + count};
}

// Each of these leaves the program without a configuration: no variable, four fields instead of
// five, a port that is not accepted, and plain text. The card does sit at 220h, but without the
// word gus it is not searched for. The outcome is the request for a card with exit code 0, not the
// message about a wrong port with code 2.
TEST(CardStartup, WithoutAConfigurationTheCardIsAskedFor) {
  for (const char* ultrasnd : {"", "220,1,1,11", "2A0,1,1,11,5", "garbage"}) {
    const Start start = RunStartup(CardMachine(ultrasnd), {}, "", "card-screen1");
    EXPECT_EQ(start.result.end, pc::Harness::End::kExited) << ultrasnd;
    EXPECT_EQ(start.result.exit_code, 0) << ultrasnd;
    // The hex escapes are single bytes of the PC's character set. The space after each one
    // matters: a hex escape takes in every hex digit that follows it.
    const std::vector<std::string> expected = {
        "Orbandel Player - Gravis UltraSound required",
        "",
        "Sorry, but this player requires a Gravis UltraSound. If you do not have one,",
        "please try this player on one of your friends' computer which contains a GUS,",
        "you will not be disappointed! This is an unique player with totally new",
        "features, you will like it! (If you want to start OP without a GUS, use /GUS)",
        "",
        "\xFE Pattern Tracking, Musical Score, Piano Play, Oscilloscope, Deck Mode",
        "\xFE Volume Bars (Standard/3D), Disappearing Lines",
        "\xFE Frequency Curve Mode, Volume Curve Mode",
        "",
        "\xFE Ultra-High Quality Playing (16bit, 44KHz, Stereo, 32 channels)",
        "\xFE Built-In Module Database",
        "\xFE Extended Fileselector",
        "\xFE Awesome Graphics",
        "\xFE Spectacular Design",
        "",
        "\xAF And many-many more! \xAE",
        "",
    };
    EXPECT_EQ(Rows(start, 0, expected.size()), expected) << ultrasnd;
  }
}

// The nine rows below the message with the port, as shown when INTERWAVE is not set. They fill
// rows 1 to 9, so a part about Windows starts at row 10.
const std::vector<std::string> kNotFoundLines = {
    "Please check if the UltraSound environment variable is correctly set.",
    "If it's incorrect, please run the Gravis UltraSound setup to correct",
    "this problem.",
    "",
    "Note: you sould start ULTRINIT to check if the soundcard is surely not",
    "accessible. If ULTRINIT displays a card is busy or similar error message,",
    "your Gravis UltraSound is unaccessible (maybe due to a previously",
    "started program).",
    "",
};

// ULTRASND is well formed but points to 220h while the card answers at 240h. The port from the
// variable is the one tried and named; the card elsewhere is not picked up, and the exit code is
// 2.
TEST(CardStartup, CardAtAnotherPortThanUltrasndSays) {
  const Start start = RunStartup(CardMachine("220,1,1,11,5", 0x240), {}, "", "card-screen2");
  EXPECT_EQ(start.result.end, pc::Harness::End::kExited);
  EXPECT_EQ(start.result.exit_code, 2);
  EXPECT_EQ(start.rows[0], "Cannot find an UltraSound card at specified port (220h)");
  EXPECT_EQ(start.first_attributes[0], 0x0B) << "\"Cannot find\" in light cyan";
  EXPECT_EQ(Rows(start, 1, kNotFoundLines.size()), kNotFoundLines);
  EXPECT_EQ(start.rows[10], "") << "no Windows part under plain DOS";
}

// Two changes to the same screen at once: INTERWAVE replaces ULTRINIT by IWINIT in the advice, and
// a Windows name adds the part from row 10 on. The port in the first row follows ULTRASND, here
// 240h.
TEST(CardStartup, NoCardUnderWindowsWithInterwave) {
  pc::MachineSettings settings = CardMachine("240,1,1,11,5");
  settings.card_installed = false;
  settings.environment["INTERWAVE"] = "C:\\IW";
  const Start start = RunStartup(settings, {}, "Windows 3.11", "card-screen2-windows");
  EXPECT_EQ(start.result.exit_code, 2);
  EXPECT_EQ(start.rows[0], "Cannot find an UltraSound card at specified port (240h)");
  EXPECT_EQ(start.rows[5], "Note: you sould start IWINIT to check if the soundcard is surely not");
  const std::vector<std::string> windows = {
      "Warning! Windows 3.11 is running! If there is a MIDI/Wave player running",
      "in the background that may cause DOS programs not to be able to output",
      "music. Please shut the player down (or stop playing music) and run OP again!",
      "(maybe you will need to restart the command prompt, too)",
      "",
      "If there aren't any background players, you may have to quit the DOS prompt",
      "and start it again. If this doesn't help, please restart Windows.",
      "Note: you should start IWINIT under the DOS prompt to reinitialize the card,",
      "otherwise you will not hear some instruments.",
      "",
      "If it still isn't working, please read the instructions in the troubleshooting",
      "part of the documentation or in ORB97.BAT!",
  };
  EXPECT_EQ(Rows(start, 10, windows.size()), windows);
  EXPECT_EQ(start.first_attributes[10], 0x07);
}

// Two ways to get past the probe and still fail to open: a card that stays in reset, and an IRQ of
// 99, which does not exist. Both must end on the same screen with exit code 3.
TEST(CardStartup, OpenFailing) {
  pc::MachineSettings stuck = CardMachine();
  stuck.card_fault = pc::MachineSettings::CardFault::kStuckInReset;
  using Case = std::pair<pc::MachineSettings, const char*>;
  // Only the first case names a picture, since the second shows the same text.
  for (const auto& [settings, screenshot] :
       {Case{stuck, "card-screen3"}, Case{CardMachine("220,1,1,99,5"), nullptr}}) {
    const Start start = RunStartup(settings, {}, "", screenshot);
    EXPECT_EQ(start.result.end, pc::Harness::End::kExited);
    EXPECT_EQ(start.result.exit_code, 3);
    // Written from row 25 on after a line feed, so the screen has scrolled.
    const std::vector<std::string> expected = {
        "Could not initialize the UltraSound for use.",
        "",
        "This is possibly due to an invalid IRQ or DMA setting.",
        "Please run the GUS Setup to correct this problem.",
        "(Select another IRQ and/or DMA channel)",
        "",
    };
    // Six lines from row 19 on fill the screen down to row 24, its last.
    EXPECT_EQ(Rows(start, 19, expected.size()), expected);
  }
}

// With this fault the card still opens and fails only at the reset that follows, so the exit code
// is 4 and not the 3 of a failed open.
TEST(CardStartup, ResetFailing) {
  pc::MachineSettings settings = CardMachine();
  settings.card_fault = pc::MachineSettings::CardFault::kNoRestart;
  const Start start = RunStartup(settings, {}, "", "card-screen4");
  EXPECT_EQ(start.result.end, pc::Harness::End::kExited);
  EXPECT_EQ(start.result.exit_code, 4);
  const std::vector<std::string> expected = {
      "Could not reset the UltraSound.",
      "",
      "Please try to run the program again, and if it still doesn't work, try to run",
      "ULTRINIT to (re)initialize the card.",
      "",
  };
  // This message has five lines, one fewer than the one for a failed open, so it starts one row
  // lower.
  EXPECT_EQ(Rows(start, 20, expected.size()), expected);
}

// The counterpart of the diagnosis screens: variable and card agree on 240h, so the check comes
// back to its caller. The card unit's state is read after the virtual PC is gone; it belongs to
// the test process and stays until the next run sets it again.
TEST(CardStartup, AWorkingCardLetsTheStartGoOn) {
  const Start start = RunStartup(CardMachine("240,5,5,11,7", 0x240));
  EXPECT_EQ(start.result.end, pc::Harness::End::kReturned);
  EXPECT_FALSE(GusFoundBySearch());
  EXPECT_EQ(GusConfiguration().port, 0x240);
}

// The word gus allows a start without ULTRASND. The card at 250h can be known only from the
// search, and the configuration then counts as read although the variable is missing. The word is
// accepted with a slash as well as with a dash.
TEST(CardStartup, WordGusWithoutUltrasndSearchesTheUsualPorts) {
  const Start found = RunStartup(CardMachine("", 0x250), {"/gus"});
  EXPECT_EQ(found.result.end, pc::Harness::End::kReturned);
  EXPECT_TRUE(GusFoundBySearch());
  EXPECT_TRUE(GusConfigurationRead());
  EXPECT_EQ(GusConfiguration().port, 0x250);
  EXPECT_EQ(GusConfiguration().gf1_irq, 11);

  // When the search finds nothing, the start ends like one with a wrong port: exit code 2, and the
  // message names 220h although no variable gave that port.
  pc::MachineSettings no_card = CardMachine("");
  no_card.card_installed = false;
  const Start missing = RunStartup(no_card, {"-gus"});
  EXPECT_EQ(missing.result.exit_code, 2);
  EXPECT_EQ(missing.rows[0], "Cannot find an UltraSound card at specified port (220h)");
}

}  // namespace
