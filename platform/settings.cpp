/*
 * Builds the machine's settings from environment variables, starting from the defaults in
 * MachineSettings. Each variable is fetched, parsed and applied on its own, so a bad one is
 * reported on stderr and the rest still take effect. The parsers here signal refused text by an
 * empty optional or false and print nothing themselves; the calling function reports it, with the
 * accepted forms.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pc {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF, which bytes above 7Fh would be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

void Reject(std::string_view name, std::string_view value, std::string_view expected) {
  // Lengths are passed with %.*s because a string_view need not end in a zero byte.
  std::fprintf(stderr, "Orbandel machine: ignoring ORBANDEL_MACHINE_%.*s=\"%.*s\" (expected %.*s)\n",
               static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()), value.data(),
               static_cast<int>(expected.size()), expected.data());
}

// A whole decimal (or, with hex, hexadecimal) number in first..last, or nothing.
std::optional<long> Number(std::string_view text, long first, long last, bool hex = false) {
  // strtol needs a terminated string, which a view into the middle of a list is not.
  std::string digits(text);
  // "0x220" becomes "220". A bare "0x" is left alone; strtol then stops at the x and the text is
  // refused.
  if (hex && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
  // Nine decimal digits fit even a 32-bit long. A hexadecimal value that does not fit is clamped
  // by strtol and then fails the range check.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
  // strtol must have consumed everything, so "12a" is refused and not read as 12.
  if (end == nullptr || *end != '\0' || value < first || value > last) return std::nullopt;
  return value;
}

// An empty result means neither on nor off, which callers must tell apart from false.
std::optional<bool> OnOff(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "on" || lower == "yes" || lower == "1") return true;
  if (lower == "off" || lower == "no" || lower == "0") return false;
  return std::nullopt;
}

// "port,irq,dma[,midi irq]", the port in hexadecimal as ULTRASND writes it.
bool ParseCard(std::string_view text, MachineSettings& settings) {
  // Splits at the commas, keeping empty fields: "220,11,1" gives three, and "220,,1" also gives
  // three, of which Number refuses the empty one.
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 3 || fields.size() > 4) return false;
  const auto port = Number(fields[0], 0x210, 0x260, true);
  const auto irq = Number(fields[1], 2, 15);
  const auto dma = Number(fields[2], 0, 7);
  // The low four bits must be zero, so the ports accepted are 210h, 220h and so on up to 260h. DMA
  // channel 4 is refused because on an AT it cascades the two DMA controllers.
  if (!port || (*port & 0x0F) != 0 || !irq || !dma || *dma == 4) return false;
  // Without a fourth field the MIDI IRQ keeps its present value; with a bad one the optional
  // becomes empty and the whole text is refused.
  std::optional<long> midi_irq = settings.card_midi_irq;
  if (fields.size() == 4) midi_irq = Number(fields[3], 2, 15);
  if (!midi_irq) return false;
  // Nothing is written until every field has passed, so refused text leaves the settings as they
  // were.
  settings.card_installed = true;
  settings.card_port = static_cast<uint16_t>(*port);
  settings.card_irq = static_cast<uint8_t>(*irq);
  settings.card_dma = static_cast<uint8_t>(*dma);
  settings.card_midi_irq = static_cast<uint8_t>(*midi_irq);
  return true;
}

// "off", "95", "98", or major.minor as Windows numbers itself ("3.1" is 3.10).
std::optional<uint16_t> WindowsVersion(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "off" || lower == "none") return 0;
  if (lower == "95") return 0x0400;
  // Windows 98 calls itself 4.10: the major number goes in the high byte and 10, as 0Ah, in the
  // low byte.
  if (lower == "98") return 0x040A;
  const size_t dot = lower.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const auto major = Number(lower.substr(0, dot), 1, 9);
  std::string minor_text = lower.substr(dot + 1);
  // A single digit counts as tenths: "3.1" becomes 3 and "10", giving 030Ah, while "3.11" gives
  // 030Bh.
  if (minor_text.size() == 1) minor_text += '0';
  // Anything but two digits is refused here, such as "3." or "3.100".
  const auto minor = minor_text.size() == 2 ? Number(minor_text, 0, 99) : std::nullopt;
  if (!major || !minor) return std::nullopt;
  return static_cast<uint16_t>(*major << 8 | *minor);
}

}  // namespace

MachineSettings MachineSettingsFromEnvironment() {
  MachineSettings settings;
  auto get = [](const char* name) -> std::optional<std::string> {
    const std::string variable = std::string("ORBANDEL_MACHINE_") + name;
    const char* value = std::getenv(variable.c_str());
    // Unset and empty differ: an unset variable keeps the default, an empty one goes on to its
    // parser or check.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };

  if (const auto value = get("FRONTEND")) {
    const std::string lower = Lower(*value);
    if (lower == "window") {
      settings.front_end = FrontEnd::kWindow;
    } else if (lower == "headless") {
      settings.front_end = FrontEnd::kHeadless;
    } else {
      Reject("FRONTEND", *value, "window or headless");
    }
  }
  if (const auto value = get("SCALE")) {
    if (const auto scale = Number(*value, 1, 8)) {
      settings.window_scale = static_cast<int>(*scale);
    } else {
      Reject("SCALE", *value, "1 to 8");
    }
  }
  // The path is taken as it stands; nothing is checked here.
  if (const auto value = get("WAV")) settings.wav_capture_path = *value;
  if (const auto value = get("AUDIO")) {
    if (const auto on = OnOff(*value)) {
      settings.audio_enabled = *on;
    } else {
      Reject("AUDIO", *value, "on or off");
    }
  }
  // Looks up DRIVE_A to DRIVE_Z one by one; each letter that is set maps to its own host folder.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("DRIVE_") + letter;
    if (const auto value = get(name.c_str())) {
      if (value->empty()) {
        Reject(name, *value, "a host folder");
      } else {
        settings.drives[letter] = *value;
      }
    }
  }
  if (const auto value = get("CARD")) {
    // "off" is tested first, as ParseCard accepts only a full list and marks the card as
    // installed.
    if (Lower(*value) == "off") {
      settings.card_installed = false;
    } else if (!ParseCard(*value, settings)) {
      Reject("CARD", *value, "off or port,irq,dma[,midi irq], e.g. 220,11,1");
    }
  }
  if (const auto value = get("CARD_DRAM")) {
    const auto kib = Number(*value, 256, 1024);
    // Only whole steps of 256 KiB count, so 640 is inside the range but still rejected.
    if (kib && *kib % 256 == 0) {
      settings.card_dram_bytes = static_cast<uint32_t>(*kib) * 1024;
    } else {
      Reject("CARD_DRAM", *value, "256, 512, 768 or 1024 (KiB)");
    }
  }
  if (const auto value = get("CPU")) {
    if (!ParseCpuSetting(*value, settings.cpu)) {
      Reject("CPU", *value, "model[,MHz][,coprocessor][,fdiv], e.g. 486,66 or 286,12,287");
    }
  }
  if (const auto value = get("WINDOWS")) {
    if (const auto version = WindowsVersion(*value)) {
      settings.windows_version = *version;
    } else {
      Reject("WINDOWS", *value, "off, 3.10, 3.11, 95 or 98");
    }
  }
  if (const auto value = get("CARD_FAULT")) {
    const std::string lower = Lower(*value);
    if (lower == "none") {
      settings.card_fault = MachineSettings::CardFault::kNone;
    } else if (lower == "stuck") {
      settings.card_fault = MachineSettings::CardFault::kStuckInReset;
    } else if (lower == "norestart") {
      settings.card_fault = MachineSettings::CardFault::kNoRestart;
    } else {
      Reject("CARD_FAULT", *value, "none, stuck or norestart");
    }
  }
  if (const auto value = get("CARD_BAD_BYTE")) {
    // Read as hexadecimal with or without 0x, so "100" means byte 256.
    if (const auto address = Number(*value, 0, 0xFFFFF, true)) {
      settings.card_bad_dram_byte = static_cast<uint32_t>(*address);
    } else {
      Reject("CARD_BAD_BYTE", *value, "a DRAM address 0 to FFFFF (hex)");
    }
  }
  if (const auto value = get("IDE")) {
    if (const auto on = OnOff(*value)) {
      settings.ide_disk_installed = *on;
    } else {
      Reject("IDE", *value, "on or off");
    }
  }
  if (const auto value = get("XMS")) {
    // The upper limit is the largest KiB count whose byte size fits 32 bits: 4194303 * 1024 is
    // 4294966272, and one more KiB would wrap to 0. Zero is valid and means no driver.
    if (const auto kib = Number(*value, 0, 4 * 1024 * 1024 - 1)) {
      settings.xms_installed = *kib != 0;
      settings.xms_total_bytes = static_cast<uint32_t>(*kib) * 1024;
    } else {
      Reject("XMS", *value, "0 (no XMS driver) to 4194303 (KiB)");
    }
  }
  if (const auto value = get("COUNTRY")) {
    const std::string lower = Lower(*value);
    if (lower == "host") {
      settings.country_from_host = true;
    } else if (lower == "dos" || lower == "us") {
      settings.country_from_host = false;
    } else {
      Reject("COUNTRY", *value, "host or dos");
    }
  }
  return settings;
}

}  // namespace pc
