/*
 * Builds the machine's settings by walking one table, whose rows pair a variable name with its
 * help texts and its parser. The reader looks each name up in the host environment and gives a
 * value that is set to the row's parser, which either writes its fields or refuses the whole
 * value. A refusal costs one line on standard error and the walk goes on, so a bad value never
 * stops the start. The same rows produce the Markdown help, which keeps names and order in step
 * with what is read.
 */
#include "platform/machine/machine_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace pc {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char holds for bytes above 7Fh where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lower;
}

void Reject(std::string_view name, std::string_view value, std::string_view expected) {
  // The views need not end in a null, so each one is printed with its length as the precision,
  // which printf wants as an int.
  std::fprintf(stderr,
               "Orbandel machine: ignoring ORBANDEL_MACHINE_%.*s=\"%.*s\" (expected %.*s)\n",
               static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()),
               value.data(), static_cast<int>(expected.size()), expected.data());
}

// A whole decimal (or, with hex, hexadecimal) number in first..last, or nothing.
std::optional<long> Number(std::string_view text, long first, long last, bool hex = false) {
  // strtol needs a null-terminated string, which a view into the middle of a list such as
  // "220,11,1" is not, hence the copy.
  std::string digits(text);
  if (hex && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.erase(0, 2);
  // Nine decimal digits fit even a 32-bit long. Nine hexadecimal digits may not, but strtol then
  // returns the largest or smallest long, which the range check turns away.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
  // Anything left after the digits refuses the text, so "5x" and "5 " fail. strtol itself skips
  // leading blanks, so " 5" passes and a list may have spaces after its commas.
  if (end == nullptr || *end != '\0' || value < first || value > last) return std::nullopt;
  return value;
}

// An empty result means the word was not understood, which callers must keep apart from a plain
// false.
std::optional<bool> OnOff(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "on" || lower == "yes" || lower == "1") return true;
  if (lower == "off" || lower == "no" || lower == "0") return false;
  return std::nullopt;
}

// "port,irq,dma[,midi irq]", the port in hexadecimal as ULTRASND writes it.
bool ParsePortIrqDma(std::string_view text, MachineSettings& settings) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Splits at each comma and keeps empty fields. "220,11,1," therefore gives four fields, and the
  // empty last one fails as a number instead of being overlooked.
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 3 || fields.size() > 4) return false;
  const auto port = Number(fields[0], 0x210, 0x260, true);
  const auto irq = Number(fields[1], 2, 15);
  const auto dma = Number(fields[2], 0, 7);
  // The port must lie on a 16-port boundary: 220 reads as 220h and passes, 225 fails on its low
  // digit. DMA channel 4 is refused because on a PC it joins the two controllers together.
  if (!port || (*port & 0x0F) != 0 || !irq || !dma || *dma == 4) return false;
  // With three fields the MIDI interrupt keeps the value the settings already hold. A fourth field
  // replaces it, and if that one is bad the whole list is refused.
  std::optional<long> midi_irq = settings.card_midi_irq;
  if (fields.size() == 4) midi_irq = Number(fields[3], 2, 15);
  if (!midi_irq) return false;
  // Nothing is written until every field has passed, so a refused list leaves the settings
  // untouched.
  settings.card_installed = true;
  settings.card_port = static_cast<uint16_t>(*port);
  settings.card_irq = static_cast<uint8_t>(*irq);
  settings.card_dma = static_cast<uint8_t>(*dma);
  settings.card_midi_irq = static_cast<uint8_t>(*midi_irq);
  return true;
}

// Each variable's parser sets its fields and returns true, or leaves the
// settings as they were and returns false. letter is the drive letter of a
// DRIVE_<letter> variable.
using Parser = bool (*)(std::string_view value, char letter, MachineSettings& settings);

bool ParseFrontEnd(std::string_view value, char, MachineSettings& settings) {
  const std::string lower = Lower(value);
  if (lower == "window") {
    settings.front_end = FrontEnd::kWindow;
  } else if (lower == "headless") {
    settings.front_end = FrontEnd::kHeadless;
  } else {
    return false;
  }
  return true;
}

bool ParseScale(std::string_view value, char, MachineSettings& settings) {
  const auto scale = Number(value, 1, 8);
  if (!scale) return false;
  settings.window_scale = static_cast<int>(*scale);
  return true;
}

// Takes any text. An empty one simply means no capture, so this parser has no refusal and its row
// needs no expected text.
bool ParseWav(std::string_view value, char, MachineSettings& settings) {
  settings.wav_capture_path = value;
  return true;
}

bool ParseSpeed(std::string_view value, char, MachineSettings& settings) {
  const std::string lower = Lower(value);
  if (lower == "real") {
    settings.fastest_clock = false;
  } else if (lower == "max") {
    settings.fastest_clock = true;
  } else {
    return false;
  }
  return true;
}

bool ParseScript(std::string_view value, char, MachineSettings& settings) {
  if (value.empty()) return false;
  settings.script_path = value;
  return true;
}

bool ParseAudio(std::string_view value, char, MachineSettings& settings) {
  const auto on = OnOff(value);
  if (!on) return false;
  settings.audio_enabled = *on;
  return true;
}

// The letter arrives in upper case from the loop over A to Z and becomes the map key. Whether the
// folder exists is not checked here.
bool ParseDrive(std::string_view value, char letter, MachineSettings& settings) {
  if (value.empty()) return false;
  settings.drives[letter] = value;
  return true;
}

// "off" clears only the installed flag; port, interrupts and DMA channel keep their values. Any
// other text must be a full port list.
bool ParseCard(std::string_view value, char, MachineSettings& settings) {
  if (Lower(value) != "off") return ParsePortIrqDma(value, settings);
  settings.card_installed = false;
  return true;
}

// Accepts whole 256 KiB steps only: 512 becomes 524288 bytes, while 300 is in range but refused.
bool ParseCardDram(std::string_view value, char, MachineSettings& settings) {
  const auto kib = Number(value, 256, 1024);
  if (!kib || *kib % 256 != 0) return false;
  settings.card_dram_bytes = static_cast<uint32_t>(*kib) * 1024;
  return true;
}

// "off", "95", "98", or major.minor as Windows numbers itself ("3.1" is 3.10).
std::optional<uint16_t> WindowsVersion(std::string_view text) {
  // Zero is a real answer here, plain DOS; only an empty result means that the text was refused.
  const std::string lower = Lower(text);
  if (lower == "off" || lower == "none") return 0;
  if (lower == "95") return 0x0400;
  if (lower == "98") return 0x040A;
  const size_t dot = lower.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const auto major = Number(lower.substr(0, dot), 1, 9);
  std::string minor_text = lower.substr(dot + 1);
  // A single minor digit counts as tenths: "3.1" becomes minor "10" and gives 030Ah, the same as
  // "3.10", while "3.11" gives 030Bh and "3.01" gives 0301h. No digit, or more than two, is
  // refused.
  if (minor_text.size() == 1) minor_text += '0';
  const auto minor = minor_text.size() == 2 ? Number(minor_text, 0, 99) : std::nullopt;
  if (!major || !minor) return std::nullopt;
  return static_cast<uint16_t>(*major << 8 | *minor);
}

bool ParseCpu(std::string_view value, char, MachineSettings& settings) {
  return ParseCpuSetting(value, settings.cpu);
}

bool ParseWindows(std::string_view value, char, MachineSettings& settings) {
  const auto version = WindowsVersion(value);
  if (!version) return false;
  settings.windows_version = *version;
  return true;
}

bool ParseCardFault(std::string_view value, char, MachineSettings& settings) {
  const std::string lower = Lower(value);
  if (lower == "none") {
    settings.card_fault = MachineSettings::CardFault::kNone;
  } else if (lower == "stuck") {
    settings.card_fault = MachineSettings::CardFault::kStuckInReset;
  } else if (lower == "norestart") {
    settings.card_fault = MachineSettings::CardFault::kNoRestart;
  } else {
    return false;
  }
  return true;
}

bool ParseCardBadByte(std::string_view value, char, MachineSettings& settings) {
  // The limit is the last byte of 1 MiB, whatever size CARD_DRAM has set.
  const auto address = Number(value, 0, 0xFFFFF, true);
  if (!address) return false;
  settings.card_bad_dram_byte = static_cast<uint32_t>(*address);
  return true;
}

bool ParseIde(std::string_view value, char, MachineSettings& settings) {
  const auto on = OnOff(value);
  if (!on) return false;
  settings.ide_disk_installed = *on;
  return true;
}

bool ParseXms(std::string_view value, char, MachineSettings& settings) {
  // The upper limit keeps the byte count within 32 bits: 4194303 KiB is 4294966272 bytes, and one
  // KiB more would wrap to 0.
  const auto kib = Number(value, 0, 4 * 1024 * 1024 - 1);
  if (!kib) return false;
  settings.xms_installed = *kib != 0;
  settings.xms_total_bytes = static_cast<uint32_t>(*kib) * 1024;
  return true;
}

bool ParseCountry(std::string_view value, char, MachineSettings& settings) {
  const std::string lower = Lower(value);
  if (lower == "host") {
    settings.country_from_host = true;
  } else if (lower == "dos" || lower == "us") {
    settings.country_from_host = false;
  } else {
    return false;
  }
  return true;
}

// In a name, stands for each drive letter A to Z.
constexpr std::string_view kLetter = "<letter>";

// The values and fallback texts go into a Markdown table unescaped, so a vertical bar in them
// would split the cell. The fallback is only text: the default itself is the member initializer in
// MachineSettings, and the two must be changed together. Each row needs a parser, as Read calls it
// without a null check.
struct Variable {
  std::string_view name;      // after ORBANDEL_MACHINE_
  std::string_view values;    // what it takes (help text, Markdown)
  std::string_view fallback;  // the default (help text, Markdown)
  std::string_view expected;  // what a value that does not parse is told
  Parser parse = nullptr;
};

// Read in this order; the help table lists them in the same order.
// clang-format off
constexpr Variable kVariables[] = {
    {"FRONTEND", "`window` or `headless`", "`window`", "window or headless", ParseFrontEnd},
    {"SCALE", "window scale 1 to 8", "2", "1 to 8", ParseScale},
    {"WAV", "host path: the card's output is also written there as WAV", "none", "", ParseWav},
    {"AUDIO", "`on` or `off` (off: no audio device; output discarded or only captured)", "`on`",
     "on or off", ParseAudio},
    {"SPEED",
     "`real`, or `max` with the headless front end: machine time runs as fast as the processor "
     "allows",
     "`real`", "real or max", ParseSpeed},
    {"SCRIPT",
     "host path of a machine script that types keys, waits and saves screens, then quits "
     "(below)",
     "none", "a host path", ParseScript},
    {"DRIVE_<letter>",
     "host folder shown as that DOS drive, e.g. `ORBANDEL_MACHINE_DRIVE_D=/home/me/music`",
     "C: is the host root", "a host folder", ParseDrive},
    {"CARD",
     "`off` (no card, no `ULTRASND`), or `port,irq,dma[,midi irq]` with the port in hex as "
     "`ULTRASND` writes it, e.g. `240,5,3,7` (port 210h-260h, DMA 1, 3, 5, 6 or 7)",
     "`220,11,1,5`", "off or port,irq,dma[,midi irq], e.g. 220,11,1", ParseCard},
    {"CARD_DRAM", "card memory in KiB: 256, 512, 768 or 1024", "1024",
     "256, 512, 768 or 1024 (KiB)", ParseCardDram},
    {"CARD_FAULT",
     "`none`; `stuck` (the GF1 never leaves reset); `norestart` (it runs after power-on, but "
     "once it has run with its DAC on, a later reset holds it for good)",
     "`none`", "none, stuck or norestart", ParseCardFault},
    {"CARD_BAD_BYTE", "a DRAM address (hex, 0-FFFFF) whose byte is stuck at FFh", "none",
     "a DRAM address 0 to FFFFF (hex)", ParseCardBadByte},
    {"IDE",
     "`on`, or `off`: no disk on the primary IDE channel (the BIOS counts none, the ports float)",
     "`on`", "on or off", ParseIde},
    {"XMS", "extended memory in KiB; 0 leaves the XMS driver out", "65536",
     "0 (no XMS driver) to 4194303 (KiB)", ParseXms},
    {"CPU",
     "the processor: `model[,MHz][,coprocessor][,fdiv]`, models 8088, 8086, v20, v30, 80188, "
     "80186, 286, 386, 486 (486dx), 486sx, pentium, unknown; coprocessors none, 8087, 287, 387, "
     "unknown; fdiv: an early Pentium's division flaw (`machine/cpu_model.h`)",
     "`pentium,100` (built-in coprocessor)",
     "model[,MHz][,coprocessor][,fdiv], e.g. 486,66 or 286,12,287", ParseCpu},
    {"WINDOWS",
     "`off`, or the Windows version that hosts the program (`3.10`, `3.11`, `95`, `98`): "
     "interrupt 2Fh AX=160Ah reports it",
     "`off`", "off, 3.10, 3.11, 95 or 98", ParseWindows},
    {"COUNTRY",
     "`host` (country information from the host locale) or `dos` (United States)", "`host`",
     "host or dos", ParseCountry},
};
// clang-format on

void Read(const Variable& variable, const std::string& name, char letter,
          MachineSettings& settings) {
  // The name is passed apart from the row because a drive row holds only the placeholder; a
  // rejection then names the real variable, such as DRIVE_D.
  const std::string full_name = "ORBANDEL_MACHINE_" + name;
  const char* value = std::getenv(full_name.c_str());
  // An unset variable keeps the default silently. One that is set but empty still reaches its
  // parser, which decides whether empty is allowed.
  if (value != nullptr && !variable.parse(value, letter, settings)) {
    Reject(name, value, variable.expected);
  }
}

}  // namespace

MachineSettings MachineSettingsFromEnvironment() {
  MachineSettings settings;
  for (const Variable& variable : kVariables) {
    const size_t placeholder = variable.name.find(kLetter);
    if (placeholder == std::string_view::npos) {
      Read(variable, std::string(variable.name), 0, settings);
      continue;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      // Only the text before the placeholder is used, so "DRIVE_<letter>" becomes DRIVE_A to
      // DRIVE_Z, and a name must end with its placeholder.
      Read(variable, std::string(variable.name.substr(0, placeholder)) + letter, letter, settings);
    }
  }
  return settings;
}

std::string MachineSettingsHelp() {
  std::string table = "| variable | values | default |\n|---|---|---|\n";
  // A drive row appears once, with its placeholder as written, not once for each letter.
  for (const Variable& variable : kVariables) {
    table += "| `ORBANDEL_MACHINE_";
    table += variable.name;
    table += "` | ";
    table += variable.values;
    table += " | ";
    table += variable.fallback;
    table += " |\n";
  }
  return table;
}

}  // namespace pc
