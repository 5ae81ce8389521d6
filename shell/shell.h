#pragma once
// The shell's state and the display-mode hook table. The shell owns the one
// loop of the program: the selector picks a module, the engine plays it, and
// the display mode in use draws it pass after pass while the keys are read.
// Everything here is single-instance, as the program's units are.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/format.h"

struct TPack;

// Display modes by number (the value of DisplayMode); the names are also the
// screenshot prefixes.
enum DisplayModeNumber : uint8_t {
  NORM = 1,
  SCORE = 2,
  BARS = 3,
  LINES = 4,
  GBARS = 5,
  FREQC = 6,
  VOLC = 7,
  HLINE = 8,
  PIANO = 9,
  SCOPE = 10,
  DECK = 11,
};
constexpr uint8_t kDisplayModeCount = 11;

// InjectedKey and InjectedScanCode hold this while nothing is posted.
constexpr uint8_t kNoInjectedKey = 0xFF;

// Changes of the engine's row after which an armed quit lapses.
constexpr uint16_t kQuitArmRows = 15;

struct ShellState {
  uint8_t DisplayMode = NORM;
  // The mode whose leave hook runs when the next mode starts; 0 = none.
  uint8_t PreviousMode = 0;
  // The selector must be made anew; while true no module was started from it.
  bool SelectorFresh = true;
  // A module is loaded and was started; cleared whenever the shell stops it.
  bool ModulePlaying = false;
  bool QuitArmed = false;
  uint16_t QuitArmCountdown = 0;
  uint8_t last_seen_row = 0;
  // A key the display mode's frame hook posts; 0 = an extended key whose
  // scan code is in InjectedScanCode.
  uint8_t InjectedKey = kNoInjectedKey;
  uint8_t InjectedScanCode = kNoInjectedKey;
  // The next module start in DECK mode keeps the deck screen.
  bool DeckKeepScreen = false;
  // The selected channel (from 0), reset at every module start.
  uint8_t CurrentChannel = 0;
  // Handed to the engine at every module start; saved in ORBANDEL.PAN.
  int8_t stereo_separation = 127;
  uint8_t remembered_volume = 64;
  // The selector's chosen file: name and extension, no directory.
  std::string chosen_file;
  uint8_t load_result = 0;
  // Flags of the graphics modes that keys toggle (O, T, F); the madness
  // level, plasma and mono flags live in the settings they start from.
  bool one_score = false;
  bool zero_bar = false;
  bool highline_fade = false;
  // The VGA palette as it was when quitting was armed (256 x red, green, blue).
  std::array<uint8_t, 768> armed_palette{};
};

extern ShellState shell;

// --- display modes ------------------------------------------------------------

// The five hooks every display mode offers; LeaveMode, ArmMode and DisarmMode
// may be missing where a mode has nothing to do there.
struct DisplayModeHooks {
  const char* name = "";
  void (*StartMode)() = nullptr;
  void (*UpdateMode)() = nullptr;
  void (*ArmMode)() = nullptr;
  void (*DisarmMode)() = nullptr;
  void (*LeaveMode)() = nullptr;
};

// Indexed by DisplayMode; entry 0 stands for "no mode".
extern const std::array<DisplayModeHooks, kDisplayModeCount + 1> DisplayModes;

// The hooks of a mode number; the empty entry 0 for numbers out of range.
const DisplayModeHooks& ModeHooks(uint8_t mode);

// --- what the shell calls in the folders beside it ------------------------------

// Set once at start-up. A missing link leaves its action out: no list means
// no next or previous module, no help page means F1 does nothing.
struct ShellLinks {
  // The file selector's list, entries numbered from 1.
  uint16_t (*entry_count)() = nullptr;
  uint16_t (*current_entry)() = nullptr;
  void (*set_current_entry)(uint16_t index) = nullptr;
  // The entry's kind (1 file, 2 directory, 3 drive) and its file name.
  uint8_t (*entry_kind)(uint16_t index, std::string& file_name) = nullptr;
  // F1: the help page; returns after its key, with the old style selected again.
  void (*help_page)() = nullptr;
  // The disk-cache flush that follows every statistics write.
  void (*flush_disk_cache)() = nullptr;
  // ORBANDEL.PAK, open for the whole run (the screenshot templates).
  TPack* program_pack = nullptr;
  // A module was loaded and is about to start (before its mode starts):
  // what the screens show of it beyond the engine's figures is learnt here.
  void (*module_loaded)() = nullptr;
};

extern ShellLinks shell_links;
