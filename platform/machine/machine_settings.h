#pragma once
// The virtual PC's own settings, kept apart from the program's ORBANDEL.INI.
// They come from environment variables named ORBANDEL_MACHINE_<NAME> (see
// README.md), or are filled in by a test.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/cpu_model.h"

namespace pc {

enum class FrontEnd { kWindow, kHeadless };

struct MachineSettings {
  FrontEnd front_end = FrontEnd::kWindow;
  bool stepped_clock = false;  // tests and the renderer step the clock themselves
  int window_scale = 2;
  std::string wav_capture_path{};  // empty: no capture
  bool audio_enabled = true;       // false: output is discarded (or only captured)
  // Headless only: machine time runs as fast as the processor allows, moved
  // on by the program's own waits as in a stepped machine.
  bool fastest_clock = false;
  // A machine script that feeds the program keys and takes its screens
  // (host/machine_script.h); empty: none.
  std::string script_path{};

  // Host folders behind DOS drive letters; C: is the host root unless mapped.
  std::map<char, std::string> drives{};

  // The installed sound card; ULTRASND is set from these unless card_installed is false.
  bool card_installed = true;
  uint16_t card_port = 0x220;
  uint8_t card_dma = 1;
  uint8_t card_irq = 11;
  uint8_t card_midi_irq = 5;
  uint32_t card_dram_bytes = 1024 * 1024;
  // Faults of a card, so that programs' diagnoses can be seen: the GF1 never
  // leaves reset; or it runs after power-on, but once it has run with its
  // DAC on, any later reset holds it for good.
  enum class CardFault : uint8_t { kNone, kStuckInReset, kNoRestart };
  CardFault card_fault = CardFault::kNone;
  // A DRAM byte stuck at FFh: it keeps no write.
  std::optional<uint32_t> card_bad_dram_byte{};

  // The processor and coprocessor the machine answers as (cpu_model.h).
  CpuSettings cpu{};

  // The Windows that hosts the program in a DOS box (major in the high byte,
  // minor in the low byte, as interrupt 2Fh AX=160Ah reports it); 0: plain DOS.
  uint16_t windows_version = 0;

  // The IDE disk on the primary channel (the host disk behind drive C:);
  // without it the channel is empty and the BIOS counts no hard disk.
  bool ide_disk_installed = true;

  bool xms_installed = true;
  uint32_t xms_total_bytes = 64u * 1024 * 1024;
  // Enough for the longest selector list (65535 entries in 16 KiB blocks) with room to spare.
  uint16_t xms_handles = 1024;

  // Variables set in the program's environment over the host's and the
  // machine's own (ULTRASND, COMSPEC, TEMP); an empty value leaves one out.
  std::map<std::string, std::string> environment{};

  // The program as DOS starts it: the host path of its executable (empty: this
  // process's own executable), which DOS hands over as a DOS path, and the
  // words of its command tail.
  std::string program_path{};
  std::vector<std::string> program_arguments{};

  // Country information for the program. With country_from_host the host
  // locale gives it, otherwise the DOS defaults (United States); either way
  // the two fields below override when set.
  bool country_from_host = true;
  // 0 month-day-year, 1 day-month-year, 2 year-month-day.
  std::optional<uint8_t> country_date_order{};
  std::optional<char> country_time_separator{};
};

// Reads ORBANDEL_MACHINE_* from the host environment over the defaults. A
// value that does not parse is reported on standard error and the default kept.
MachineSettings MachineSettingsFromEnvironment();

// The variables MachineSettingsFromEnvironment reads, with their values and
// defaults, as the Markdown table platform/README.md shows.
std::string MachineSettingsHelp();

}  // namespace pc
