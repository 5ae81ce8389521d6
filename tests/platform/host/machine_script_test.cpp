// Machine scripts: what a script says, and a script run on the headless
// machine at full speed, feeding a program keys at machine times and saving
// its screens, then asking it to end.
#include "platform/host/machine_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/host_events.h"
#include "platform/machine/machine_settings.h"
#include "platform/video/video.h"
#include "support/textout.h"

namespace {

using Kind = pc::ScriptCommand::Kind;
// Checks the script parser on its own, then whole runs in which a script drives a small program
// through RunOnMachine. The fixture writes the script to a temporary folder and builds settings
// that point to it; the program leaves what it saw in globals, which a test reads once
// RunOnMachine has returned. Because key times are taken from the machine clock, they can be
// compared with the sums of the script's waits.
constexpr pc::MachineTime kMillisecond = pc::kNanosecondsPerMillisecond;

TEST(MachineScriptText, CommandsInOrder) {
  std::vector<pc::ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(pc::ParseMachineScript(
      "# a comment\n\nwait 1.5\n  key Alt+E\ntype  two words \r\nscreen a b.png\ntext t.txt\n",
      commands, error))
      << error;
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].kind, Kind::kWait);
  EXPECT_EQ(commands[0].duration, 1'500'000'000u);
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[1].kind, Kind::kKey);
  // Alt+E has no character, so the low byte is 0 and the high byte is the scan code 0x12.
  EXPECT_EQ(pc::TranslateHostKey(commands[1].key, commands[1].modifiers), 0x1200);
  EXPECT_EQ(commands[2].kind, Kind::kType);
  // Just one space separates the command from its text, so the second one belongs to what is
  // typed. The trailing space and the carriage return are dropped.
  EXPECT_EQ(commands[2].argument, " two words");
  EXPECT_EQ(commands[3].kind, Kind::kScreen);
  EXPECT_EQ(commands[3].argument, "a b.png");
  EXPECT_EQ(commands[4].kind, Kind::kText);
  EXPECT_EQ(commands[4].line, 7);
}

TEST(MachineScriptText, MistakesAreReportedByLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"wait 1\npress Enter\n", "line 2: unknown command \"press\""},
      {"wait soon\n", "line 1: wait takes seconds"},
      {"wait -1\n", "line 1: wait takes seconds"},
      {"\n\nkey Enterr\n", "line 3: no key is named \"Enterr\""},
      {"screen\n", "line 1: screen needs a file"},
      {"type\n", "line 1: type needs the text to type"},
  };
  for (const Case& c : cases) {
    std::vector<pc::ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(pc::ParseMachineScript(c.source, commands, error)) << c.source;
    // rfind from position 0 matches at the start only, so the message may go on after the expected
    // words.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The program the scripts drive: it shows each key it takes on the text
// screen and notes when it came, until the machine asks it to end.
struct SeenKey {
  uint16_t keystroke = 0;
  pc::MachineTime time = 0;
};
// Shared by the tests in this process. KeyRecorder clears it on starting, so entries put in
// beforehand show whether the program ran.
std::vector<SeenKey> seen_keys;
pc::MachineTime close_seen_at = 0;

int KeyRecorder() {
  SetTextRows(25);
  FastWriteAt(1, 1, "Keys:");
  seen_keys.clear();
  while (!HostCloseRequested()) {
    // Reading only when a key is there keeps the loop coming back to the close request, which is
    // its one way out.
    if (!KeyAvailable()) continue;
    const uint16_t keystroke = ReadKeyEnhanced();
    seen_keys.push_back({keystroke, MachineNow()});
    // The key is already in the list, so the first lands in column 7, one blank after "Keys:".
    // Only the low byte, the character, is shown.
    FastWriteAt(static_cast<uint16_t>(6 + seen_keys.size()), 1,
                std::string(1, static_cast<char>(keystroke & 0xFF)));
  }
  close_seen_at = MachineNow();
  return 7;
}

// Never looks at the close request and never returns, so the run can end only from outside.
int IgnoresTheEnd() {
  for (;;) WaitIdle();
}

class MachineScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from sharing, and deleting, one
    // folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("orbandel_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  pc::MachineSettings Settings(const std::string& script) const {
    const std::filesystem::path path = folder_ / "test.script";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the settings are used.
    std::ofstream(path) << script;
    pc::MachineSettings settings;
    settings.front_end = pc::FrontEnd::kHeadless;
    settings.fastest_clock = true;
    settings.audio_enabled = false;
    settings.card_installed = false;
    settings.script_path = path.string();
    return settings;
  }
  // A file that was not saved reads as an empty string, which the size check on the picture then
  // catches.
  std::string Read(const std::string& name) const {
    std::ifstream file(folder_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
};

TEST_F(MachineScriptRun, KeysGoInAtTheirMachineTimesAndScreensAreSaved) {
  const std::string png = (folder_ / "shot.png").string();
  const std::string txt = (folder_ / "shot.txt").string();
  // By the sums of the waits, "a" is due at 2 s, "B(" at 2.5 s, and the two screens and Ctrl+Enter
  // at 3.5 s.
  const pc::MachineSettings settings =
      Settings("wait 2\nkey a\nwait 0.5\ntype B(\nwait 1\nscreen " + png + "\ntext " + txt +
               "\nkey Ctrl+Enter\n");
  EXPECT_EQ(RunOnMachine(settings, KeyRecorder), 7);

  ASSERT_EQ(seen_keys.size(), 4u);
  // The scan code is in the high byte and the character in the low one: 0x1E and 0x61 for "a". "("
  // comes as the shifted 9 key, 0x0A and 0x28, and Ctrl+Enter gives the line feed 0x0A.
  EXPECT_EQ(seen_keys[0].keystroke, 0x1E61);
  EXPECT_EQ(seen_keys[1].keystroke, 0x3042);
  EXPECT_EQ(seen_keys[2].keystroke, 0x0A28);
  EXPECT_EQ(seen_keys[3].keystroke, 0x1C0A);
  // Machine time: each key within a few milliseconds of its place in the script.
  EXPECT_GE(seen_keys[0].time, 2000 * kMillisecond);
  EXPECT_LT(seen_keys[0].time, 2010 * kMillisecond);
  EXPECT_GE(seen_keys[1].time, 2500 * kMillisecond);
  EXPECT_LT(seen_keys[2].time, 2520 * kMillisecond);
  EXPECT_GE(seen_keys[3].time, 3500 * kMillisecond);
  // The request to end must not overtake the last key; the program takes Ctrl+Enter first and then
  // has until 3.53 s to notice.
  EXPECT_GE(close_seen_at, seen_keys[3].time);
  EXPECT_LT(close_seen_at, 3530 * kMillisecond);

  const std::string picture = Read("shot.png");
  ASSERT_GE(picture.size(), 8u);
  // A PNG file starts with an 8-byte signature that holds these letters at bytes 1 to 3.
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  const std::string text = Read("shot.txt");
  // The row is saved without its trailing blanks. Ctrl+Enter is missing because it is sent after
  // the screens are saved.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Keys: aB(");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST_F(MachineScriptRun, AScriptThatDoesNotParseRunsNothing) {
  seen_keys.assign(1, {});
  EXPECT_EQ(RunOnMachine(Settings("wait 1\nkey Nothing\n"), KeyRecorder), 1);
  EXPECT_EQ(seen_keys.size(), 1u);
}

TEST_F(MachineScriptRun, AProgramThatDoesNotEndIsEnded) {
  const pc::MachineSettings settings = Settings("wait 1\n");
  // Ending such a program takes the whole process with it, so the run happens in a child process,
  // where the exit code and the message on standard error can be checked.
  EXPECT_EXIT(RunOnMachine(settings, IgnoresTheEnd), ::testing::ExitedWithCode(1),
              "did not end within 10 seconds");
}

}  // namespace
