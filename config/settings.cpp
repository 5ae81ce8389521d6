#include "config/settings.h"

#include <initializer_list>
#include <string>

#include "config/cfg.h"
#include "platform/dos/multiplex.h"
#include "shell/cmdline.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/random.h"

Settings settings;

namespace {

constexpr int kAutoDma = -1;
constexpr int kRandomColour = -2;

struct Choice {
  const char* text;
  int value;
};

// The item's value upper-cased must equal one of the choices exactly.
int Choose(TCfg& cfg, const char* item, std::initializer_list<Choice> choices,
           const char* message) {
  const std::string value = UpperText(cfg.GetItem(item));
  for (const Choice& choice : choices) {
    if (value == choice.text) return choice.value;
  }
  FatalError(message);
}

bool OnOff(TCfg& cfg, const char* item, const char* message) {
  return Choose(cfg, item, {{"ON", 1}, {"OFF", 0}}, message) != 0;
}

// Under Windows 3.1 and later samples are uploaded by port writes, in plain DOS by DMA.
bool AutoUploadByDma() { return MultiplexWindowsVersion() == 0; }

uint8_t RandomSelectorColour() { return static_cast<uint8_t>(Random(3) + 1); }

}  // namespace

const char* ParsePianoColours(std::string_view value, std::array<int32_t, 3>& offsets) {
  constexpr std::array<const char*, 3> kMessages = {"Invalid red value!", "Invalid green value!",
                                                    "Invalid blue value!"};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // Red and green end at the next comma; without one, and for blue, the whole rest is read.
    const std::size_t comma = i < 2 ? value.find(',') : std::string_view::npos;
    const std::string_view number = value.substr(0, comma);
    if (comma != std::string_view::npos) value.remove_prefix(comma + 1);
    int32_t offset = 0;
    if (!ReadInteger(number, offset) || offset > 0) return kMessages[i];
    offsets[i] = offset;
  }
  return "";
}

void LoadSettings() {
  Randomize();
  TCfg cfg("ORBANDEL.INI", false);

  settings.message_background =
      OnOff(cfg, "messagebackground", "Invalid message background mode defined!");
  settings.loop = OnOff(cfg, "loop", "Invalid loop mode defined!");
  settings.bars_background =
      static_cast<uint8_t>(Choose(cfg, "barsmode", {{"GRAY", 1}, {"PATTERN", 2}, {"FADING", 3}},
                                  "Invalid bars background defined!"));
  settings.sort_order = static_cast<uint8_t>(Choose(cfg, "sort",
                                                    {{"NONE", 0},
                                                     {"NAME", 1},
                                                     {"TITLE", 2},
                                                     {"AUTHOR", 3},
                                                     {"CHANNELS", 4},
                                                     {"SIZE", 5},
                                                     {"TIME", 6}},
                                                    "Invalid sorting method defined!"));
  settings.header_colour = static_cast<uint8_t>(
      Choose(cfg, "header", {{"RED", 1}, {"LIGHT", 0}}, "Invalid header color defined!"));
  const int load = Choose(cfg, "load", {{"DMA", 1}, {"NONDMA", 0}, {"AUTO", kAutoDma}},
                          "Invalid load mode defined!");
  settings.upload_by_dma = load == kAutoDma ? AutoUploadByDma() : load != 0;
  settings.gus_timer =
      Choose(cfg, "irq", {{"GUS", 1}, {"SYSTEM", 0}}, "Invalid IRQ mode defined!") != 0;
  if (WordPresent("sysirq")) settings.gus_timer = false;
  if (WordPresent("nodma")) settings.upload_by_dma = false;
  settings.madness_level = static_cast<uint8_t>(Choose(
      cfg, "staff", {{"NORMAL", 0}, {"HURRY", 1}, {"MAD", 2}}, "Invalid staff mode defined!"));
  settings.instrument_highlight =
      static_cast<uint8_t>(Choose(cfg, "insthighlight", {{"BLUE", 9}, {"RED", 12}, {"WHITE", 83}},
                                  "Invalid instrument highlight color defined!"));
  settings.mono = false;
  settings.start_display_mode = static_cast<uint8_t>(Choose(cfg, "default",
                                                            {{"PATTERN", 1},
                                                             {"NOTES", 2},
                                                             {"PIANO", 9},
                                                             {"SCOPE", 10},
                                                             {"LINES", 4},
                                                             {"BARS", 3},
                                                             {"3DBARS", 5},
                                                             {"FREQCURVE", 6},
                                                             {"VOLCURVE", 7},
                                                             {"HIGHLINE", 8},
                                                             {"DECK", 11}},
                                                            "Invalid display mode specified!"));
  settings.hard_disk_check = OnOff(cfg, "hddcheck", "Invalid HDD check option specified!");

  const std::string piano = UpperText(cfg.GetItem("pianocolors"));
  const char* piano_error = ParsePianoColours(piano, settings.piano_colour_offsets);
  if (*piano_error != '\0') FatalError(piano_error);

  const int colour =
      Choose(cfg, "fscolor",
             {{"CYAN", 1}, {"BLUE", 2}, {"GREEN", 3}, {"RANDOM", kRandomColour}, {"PINK", 4}},
             "Invalid fileselector color specified!");
  settings.file_selector_colour_random = colour == kRandomColour;
  settings.file_selector_colour =
      colour == kRandomColour ? RandomSelectorColour() : static_cast<uint8_t>(colour);
  if (WordPresent("rndcolor")) {
    settings.file_selector_colour = RandomSelectorColour();
    settings.file_selector_colour_random = true;
  }
  settings.plasma = OnOff(cfg, "plasma", "Invalid plasma mode specified!");
}
