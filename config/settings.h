#pragma once
// The values of ORBANDEL.INI, read once at start-up. Every item is required;
// a missing file, a missing item or a value outside its list ends the program.
#include <array>
#include <cstdint>
#include <string_view>

struct Settings {
  bool message_background = false;  // messagebackground
  bool loop = false;                // loop
  uint8_t bars_background = 1;      // barsmode: 1 GRAY, 2 PATTERN, 3 FADING
  uint8_t sort_order = 0;           // sort: 0 NONE .. 6 TIME; first sort of the selector and viewer
  uint8_t header_colour = 0;        // header: 1 RED, 0 LIGHT
  bool upload_by_dma = true;        // load, word nodma
  bool gus_timer = true;            // irq, word sysirq
  uint8_t madness_level = 0;        // staff: 0 NORMAL, 1 HURRY, 2 MAD
  uint8_t instrument_highlight = 9;               // insthighlight: 9, 12 or 83
  bool mono = false;                              // not in the file; key Alt+M
  uint8_t start_display_mode = 1;                 // default: DisplayMode 1..11
  bool hard_disk_check = true;                    // hddcheck
  std::array<int32_t, 3> piano_colour_offsets{};  // pianocolors: red, green, blue, each <= 0
  uint8_t file_selector_colour = 1;               // fscolor: 1 CYAN, 2 BLUE, 3 GREEN, 4 PINK
  bool file_selector_colour_random = false;       // fscolor RANDOM or word rndcolor
  bool plasma = false;                            // plasma
};

extern Settings settings;

// Reads the fourteen items of ORBANDEL.INI in the program's directory into
// settings, then applies the words sysirq, nodma and rndcolor.
void LoadSettings();

// Reads the three comma-separated piano colour offsets; on failure the
// message says which one is bad ("" on success).
const char* ParsePianoColours(std::string_view value, std::array<int32_t, 3>& offsets);
