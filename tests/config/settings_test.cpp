/*
 * Runs the settings loader on an ORBANDEL.INI written to a fresh drive C: and checks the values it
 * stores or the message it ends the program with. A test usually starts from a complete valid file
 * and changes one item, so a wrong result points at that item. The loader fills the global
 * settings object, which the fixture resets in Load and returns as a copy. Command words have to
 * be filled in before the loader runs, because they override the file. Endings are checked in
 * death tests, where the exit code is 0 even for an error, so the message is what tells them
 * apart.
 */
#include "config/settings.h"

#include <map>

#include "config_fixture.h"
#include "shell/cmdline.h"

namespace {

// A valid ORBANDEL.INI, item by item, in the order the loader reads them.
const std::vector<std::pair<std::string, std::string>> kValidItems = {
    {"messagebackground", "ON"},
    {"loop", "OFF"},
    {"barsmode", "GRAY"},
    {"sort", "NONE"},
    {"header", "RED"},
    {"load", "DMA"},
    {"irq", "GUS"},
    {"staff", "NORMAL"},
    {"insthighlight", "BLUE"},
    {"default", "PATTERN"},
    {"hddcheck", "ON"},
    {"pianocolors", "0,0,0"},
    {"fscolor", "CYAN"},
    {"plasma", "ON"},
};

// Works on the drive and machine that ConfigFolderTest sets up for each test. Its exit hook
// throws, so a loader that ends the program outside a death test fails that test only.
class SettingsTest : public ConfigFolderTest {
 protected:
  // Writes ORBANDEL.INI with the valid items, some of them changed; an empty
  // value in changes drops the item. A mono line is there for the loader to
  // ignore: mono is not read from the file.
  void WriteIni(const std::map<std::string, std::string>& changes,
                const std::string& line_end = "\r\n") {
    // Only the mono line and the items get line_end; the two lines above them keep a plain CR LF.
    std::string text = "; settings\r\n[Orbandel]\r\nmono=ON" + line_end;
    for (const auto& [item, value] : kValidItems) {
      // The walk goes over the valid items, so a name in changes that is not among them has no
      // effect: a misspelt item leaves the file fully valid.
      const auto changed = changes.find(item);
      if (changed == changes.end()) {
        text += item + "=" + value + line_end;
      } else if (!changed->second.empty()) {
        text += item + "=" + changed->second + line_end;
      }
    }
    WriteFile("ORBANDEL.INI", text);
  }
  Settings Load(const std::map<std::string, std::string>& changes,
                const std::vector<std::string>& words = {}) {
    WriteIni(changes);
    FillCommandWords(words);
    // Without this reset a value from an earlier call could pass for one the loader has just
    // stored.
    settings = Settings{};
    settings.mono = true;  // as Alt+M may leave it: the file is not asked, the loader clears it
    LoadSettings();
    return settings;
  }
};

// Each row changes one item and reads one field through a plain function pointer, which lets
// fields of different types share a table. The braces in int{...} make the compiler reject a field
// that could lose its value in an int.
TEST_F(SettingsTest, EveryAllowedValue) {
  using Field = int (*)(const Settings&);
  struct Case {
    const char* item;
    const char* value;
    Field field;
    int expected;
  };
  const Field message_background = [](const Settings& s) { return int{s.message_background}; };
  const Field loop = [](const Settings& s) { return int{s.loop}; };
  const Field bars = [](const Settings& s) { return int{s.bars_background}; };
  const Field sort = [](const Settings& s) { return int{s.sort_order}; };
  const Field header = [](const Settings& s) { return int{s.header_colour}; };
  const Field dma = [](const Settings& s) { return int{s.upload_by_dma}; };
  const Field gus = [](const Settings& s) { return int{s.gus_timer}; };
  const Field staff = [](const Settings& s) { return int{s.madness_level}; };
  const Field highlight = [](const Settings& s) { return int{s.instrument_highlight}; };
  const Field mode = [](const Settings& s) { return int{s.start_display_mode}; };
  const Field hdd = [](const Settings& s) { return int{s.hard_disk_check}; };
  const Field colour = [](const Settings& s) { return int{s.file_selector_colour}; };
  const Field plasma = [](const Settings& s) { return int{s.plasma}; };
  // Rows such as off, On, pattern and size are there because the loader must accept a value in
  // either case.
  const std::vector<Case> cases = {
      {"messagebackground", "ON", message_background, 1},
      {"messagebackground", "off", message_background, 0},
      {"loop", "On", loop, 1},
      {"loop", "OFF", loop, 0},
      {"barsmode", "GRAY", bars, 1},
      {"barsmode", "pattern", bars, 2},
      {"barsmode", "FADING", bars, 3},
      {"sort", "NONE", sort, 0},
      {"sort", "NAME", sort, 1},
      {"sort", "TITLE", sort, 2},
      {"sort", "AUTHOR", sort, 3},
      {"sort", "CHANNELS", sort, 4},
      {"sort", "size", sort, 5},
      {"sort", "TIME", sort, 6},
      {"header", "RED", header, 1},
      {"header", "LIGHT", header, 0},
      {"load", "DMA", dma, 1},
      {"load", "NONDMA", dma, 0},
      {"load", "AUTO", dma, 1},  // plain DOS: no Windows
      {"irq", "GUS", gus, 1},
      {"irq", "SYSTEM", gus, 0},
      {"staff", "NORMAL", staff, 0},
      {"staff", "HURRY", staff, 1},
      {"staff", "MAD", staff, 2},
      {"insthighlight", "BLUE", highlight, 9},
      {"insthighlight", "RED", highlight, 12},
      {"insthighlight", "WHITE", highlight, 83},
      {"default", "PATTERN", mode, 1},
      {"default", "NOTES", mode, 2},
      {"default", "BARS", mode, 3},
      {"default", "LINES", mode, 4},
      {"default", "3DBARS", mode, 5},
      {"default", "FREQCURVE", mode, 6},
      {"default", "VOLCURVE", mode, 7},
      {"default", "HIGHLINE", mode, 8},
      {"default", "PIANO", mode, 9},
      {"default", "SCOPE", mode, 10},
      {"default", "DECK", mode, 11},
      {"hddcheck", "ON", hdd, 1},
      {"hddcheck", "OFF", hdd, 0},
      {"fscolor", "CYAN", colour, 1},
      {"fscolor", "BLUE", colour, 2},
      {"fscolor", "GREEN", colour, 3},
      {"fscolor", "PINK", colour, 4},
      {"plasma", "ON", plasma, 1},
      {"plasma", "OFF", plasma, 0},
  };
  for (const Case& c : cases) {
    const Settings loaded = Load({{c.item, c.value}});
    EXPECT_EQ(c.field(loaded), c.expected) << c.item << "=" << c.value;
    EXPECT_FALSE(loaded.mono);
    // The flag belongs to the random choice, so a colour given by name must leave it false.
    EXPECT_FALSE(loaded.file_selector_colour_random) << c.item << "=" << c.value;
  }
}

TEST_F(SettingsTest, InvalidValuesStopWithTheItemsMessage) {
  const std::vector<std::pair<std::string, std::string>> messages = {
      {"messagebackground", "Invalid message background mode defined!"},
      {"loop", "Invalid loop mode defined!"},
      {"barsmode", "Invalid bars background defined!"},
      {"sort", "Invalid sorting method defined!"},
      {"header", "Invalid header color defined!"},
      {"load", "Invalid load mode defined!"},
      {"irq", "Invalid IRQ mode defined!"},
      {"staff", "Invalid staff mode defined!"},
      {"insthighlight", "Invalid instrument highlight color defined!"},
      {"default", "Invalid display mode specified!"},
      {"hddcheck", "Invalid HDD check option specified!"},
      {"fscolor", "Invalid fileselector color specified!"},
      {"plasma", "Invalid plasma mode specified!"},
  };
  // The value written is " ON" for every item. For loop or plasma the blank alone makes it
  // invalid; for sort or header, ON would not be an allowed value anyway. The item pianocolors has
  // a message for each colour and is tested separately.
  for (const auto& [item, message] : messages) {
    // A blank after the "=" is part of the value.
    WriteIni({{item, " " + kValidItems[0].second}});
    EXPECT_EXIT((StdoutToStderr(), FillCommandWords({}), LoadSettings()),
                ::testing::ExitedWithCode(0), Literal(message))
        << item;
  }
  // Plasma is the last item in the loader's order, so the other thirteen must have been accepted
  // before this message can appear.
  WriteIni({{"plasma", ""}});
  EXPECT_EXIT((StdoutToStderr(), LoadSettings()), ::testing::ExitedWithCode(0),
              Literal("TCfg.Error: Cannot find item in config file (PLASMA)!"));
  std::filesystem::remove(folder_ / "ORBANDEL.INI");
  EXPECT_EXIT((StdoutToStderr(), LoadSettings()), ::testing::ExitedWithCode(0),
              Literal("TCfg.Error: Cannot open config file (C:\\ORBANDEL.INI)!"));
}

// Item names are matched as line prefixes, so a line loopmode=1 above loop=ON
// is read as the item loop with the value "ode=1", which is no loop mode.
TEST_F(SettingsTest, LongerItemNameAboveLoopIsTakenForLoop) {
  // The full valid list follows, loop=OFF included, so only the line put above it can cause the
  // message.
  std::string text = "loopmode=1\r\n";
  for (const auto& [item, value] : kValidItems) text += item + "=" + value + "\r\n";
  WriteFile("ORBANDEL.INI", text);
  EXPECT_EXIT((StdoutToStderr(), FillCommandWords({}), LoadSettings()),
              ::testing::ExitedWithCode(0), Literal("Invalid loop mode defined!"));
}

TEST_F(SettingsTest, TrailingBlanksAfterTheValueAreTrimmed) {
  // Each item line ends in blanks and a tab, so GRAY must still be recognised as 1 below, and an
  // untrimmed value would stop the loader.
  WriteIni({}, "   \t\r\n");
  LoadSettings();
  EXPECT_EQ(settings.bars_background, 1);
  EXPECT_TRUE(settings.plasma);
}

TEST_F(SettingsTest, PianoColours) {
  struct Case {
    const char* value;
    std::array<int32_t, 3> offsets;
    const char* message;
  };
  // Offsets are zero or negative, down to INT32_MIN. A missing colour takes the one before it: -16
  // gives -16 three times, and -1,-2 gives -1, -2, -2. A fourth number is reported as a bad blue
  // value, and a blank before a number makes that colour invalid.
  const std::vector<Case> cases = {
      {"0,-10,-20", {0, -10, -20}, ""},
      {"-16", {-16, -16, -16}, ""},
      {"-1,-2", {-1, -2, -2}, ""},
      {"0,0,1", {}, "Invalid blue value!"},
      {"0,A,0", {}, "Invalid green value!"},
      {"1,0,0", {}, "Invalid red value!"},
      {",0,0", {}, "Invalid red value!"},
      {"0,-1,-2,-3", {}, "Invalid blue value!"},
      {"0, -1,-2", {}, "Invalid green value!"},
      {"-2147483648,0,0", {INT32_MIN, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 3> offsets{};
    EXPECT_STREQ(ParsePianoColours(c.value, offsets), c.message) << c.value;
    // An empty message means success; after a failure the contents of offsets are left unchecked.
    if (*c.message == '\0') {
      EXPECT_EQ(offsets, c.offsets) << c.value;
    }
  }
  // The same parsing is now reached through the file, where its message also has to end the
  // program.
  EXPECT_EQ(Load({{"pianocolors", "-3,-4,-5"}}).piano_colour_offsets,
            (std::array<int32_t, 3>{-3, -4, -5}));
  WriteIni({{"pianocolors", "0,A,0"}});
  EXPECT_EXIT((StdoutToStderr(), LoadSettings()), ::testing::ExitedWithCode(0),
              Literal("Invalid green value!"));
}

// Each word must override its own item and leave the others as the file has them. AUTO alone would
// give DMA on this machine, so the false after /nodma comes from the word. Words are accepted with
// a dash or a slash.
TEST_F(SettingsTest, CommandLineWordsOverride) {
  Settings loaded = Load({{"irq", "GUS"}, {"load", "DMA"}}, {"-sysirq"});
  EXPECT_FALSE(loaded.gus_timer);
  EXPECT_TRUE(loaded.upload_by_dma);
  loaded = Load({{"irq", "GUS"}, {"load", "AUTO"}}, {"/nodma"});
  EXPECT_TRUE(loaded.gus_timer);
  EXPECT_FALSE(loaded.upload_by_dma);
  // PINK would load as 4, so a result from 1 to 3 shows that the word replaced the colour in the
  // file.
  loaded = Load({{"fscolor", "PINK"}}, {"-rndcolor"});
  EXPECT_TRUE(loaded.file_selector_colour_random);
  EXPECT_GE(loaded.file_selector_colour, 1);
  EXPECT_LE(loaded.file_selector_colour, 3);
}

TEST_F(SettingsTest, RandomSelectorColourIsNeverPink) {
  // One load could miss pink by luck. If it were one of four equally likely, independent draws,
  // twenty loads would all miss it only about 3 times in 1000.
  for (int run = 0; run < 20; ++run) {
    const Settings loaded = Load({{"fscolor", "random"}});
    EXPECT_TRUE(loaded.file_selector_colour_random);
    EXPECT_GE(loaded.file_selector_colour, 1);
    EXPECT_LE(loaded.file_selector_colour, 3);
  }
}

TEST_F(SettingsTest, ShippedIniIsValid) {
  // copy_file fails if the target exists, so WriteIni must not run earlier in this test.
  std::filesystem::copy_file(
      std::filesystem::path(ORBANDEL_SOURCE_DIR) / "resources" / "ORBANDEL.INI",
      folder_ / "ORBANDEL.INI");
  FillCommandWords({});
  // The loader ends the program at an item it cannot accept, so returning from here is the main
  // check. The range below runs from PATTERN, 1, to DECK, 11.
  LoadSettings();
  EXPECT_GE(settings.start_display_mode, 1);
  EXPECT_LE(settings.start_display_mode, 11);
}

}  // namespace
