// Machine settings from ORBANDEL_MACHINE_* variables.
#include "platform/machine/machine_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets variables for one test and removes them afterwards.
class Environment {
 public:
  // The last argument of setenv makes it replace a value that is already there. Names are kept as
  // strings of their own, so removal does not depend on the caller's pointers.
  Environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& [name, value] : variables) {
      setenv(name, value, 1);
      names_.push_back(name);
    }
  }
  // Runs at the end of the scope, also when an ASSERT leaves the test early, so the variables do
  // not reach the next case.
  ~Environment() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }

 private:
  std::vector<std::string> names_;
};

TEST(MachineSettings, ReadFromTheEnvironment) {
  Environment environment({{"ORBANDEL_MACHINE_FRONTEND", "headless"},
                           {"ORBANDEL_MACHINE_SCALE", "3"},
                           {"ORBANDEL_MACHINE_WAV", "/tmp/out.wav"},
                           {"ORBANDEL_MACHINE_AUDIO", "off"},
                           {"ORBANDEL_MACHINE_DRIVE_D", "/srv/music"},
                           {"ORBANDEL_MACHINE_CARD", "240,5,3,7"},
                           {"ORBANDEL_MACHINE_CARD_DRAM", "512"},
                           {"ORBANDEL_MACHINE_XMS", "8192"},
                           {"ORBANDEL_MACHINE_WINDOWS", "3.1"},
                           {"ORBANDEL_MACHINE_CARD_FAULT", "norestart"},
                           {"ORBANDEL_MACHINE_CARD_BAD_BYTE", "3FFFF"},
                           {"ORBANDEL_MACHINE_CPU", "486,65"},
                           {"ORBANDEL_MACHINE_TERMINAL_PICTURES", "sixel"}});
  const pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  EXPECT_EQ(settings.front_end, pc::FrontEnd::kHeadless);
  EXPECT_EQ(settings.terminal_pictures, pc::TerminalPictureMode::kSixel);
  EXPECT_EQ(settings.window_scale, 3);
  EXPECT_EQ(settings.wav_capture_path, "/tmp/out.wav");
  EXPECT_FALSE(settings.audio_enabled);
  EXPECT_EQ(settings.drives.at('D'), "/srv/music");
  EXPECT_TRUE(settings.card_installed);
  // The port is read as hexadecimal without a prefix: "240" is 0x240, or 576. The order of the
  // text is port, IRQ, DMA, then the optional MIDI IRQ.
  EXPECT_EQ(settings.card_port, 0x240);
  EXPECT_EQ(settings.card_irq, 5);
  EXPECT_EQ(settings.card_dma, 3);
  EXPECT_EQ(settings.card_midi_irq, 7);
  // The variable counts KiB and the setting bytes: "512" becomes 524,288.
  EXPECT_EQ(settings.card_dram_bytes, 512u * 1024);
  EXPECT_EQ(settings.xms_total_bytes, 8192u * 1024);
  // The major version is in the high byte and the minor, in hundredths, in the low one: "3.1" is 3
  // and 10, hence 0x030A rather than 0x0301.
  EXPECT_EQ(settings.windows_version, 0x030A);
  EXPECT_EQ(settings.card_fault, pc::MachineSettings::CardFault::kNoRestart);
  // Also hexadecimal: 3FFFF is 262,143, the last byte of the first 256 KiB.
  EXPECT_EQ(settings.card_bad_dram_byte, 0x3FFFFu);
  EXPECT_EQ(settings.cpu.model, pc::CpuModel::k80486);
  EXPECT_EQ(settings.cpu.clock_mhz, 65);
}

TEST(MachineSettings, FrontEndNames) {
  // Holds only while the variable is unset, so the test must be started without it in its
  // environment.
  EXPECT_EQ(pc::MachineSettingsFromEnvironment().front_end, pc::FrontEnd::kAutomatic);
  // "Terminal" with a capital shows that case does not matter.
  const std::pair<const char*, pc::FrontEnd> names[] = {{"window", pc::FrontEnd::kWindow},
                                                        {"Terminal", pc::FrontEnd::kTerminal},
                                                        {"headless", pc::FrontEnd::kHeadless}};
  for (const auto& [name, front_end] : names) {
    // Built inside the loop, so each name is removed before the next one is set.
    Environment environment({{"ORBANDEL_MACHINE_FRONTEND", name}});
    EXPECT_EQ(pc::MachineSettingsFromEnvironment().front_end, front_end) << name;
  }
}

TEST(MachineSettings, BadValuesKeepTheDefaults) {
  // The comparison is with a fresh object instead of literal values, so changing a default does
  // not break this test.
  const pc::MachineSettings defaults;
  struct Case {
    const char* name;
    const char* value;
  };
  // Text is refused whole: "2x" does not count as 2, and a card needs at least three parts. The
  // bad byte 100000 is hexadecimal, 1,048,576, which is the first address past 1 MiB.
  const Case cases[] = {
      {"ORBANDEL_MACHINE_FRONTEND", "terminalx"},
      {"ORBANDEL_MACHINE_SCALE", "0"},
      {"ORBANDEL_MACHINE_SCALE", "2x"},
      {"ORBANDEL_MACHINE_CARD", "225,11,1"},
      {"ORBANDEL_MACHINE_CARD", "220,11"},
      {"ORBANDEL_MACHINE_CARD", "220,11,4"},
      {"ORBANDEL_MACHINE_CARD", "220,x,1"},
      {"ORBANDEL_MACHINE_CARD_DRAM", "300"},
      {"ORBANDEL_MACHINE_AUDIO", "loud"},
      {"ORBANDEL_MACHINE_WINDOWS", "3.111"},
      {"ORBANDEL_MACHINE_WINDOWS", "nt"},
      {"ORBANDEL_MACHINE_CARD_FAULT", "broken"},
      {"ORBANDEL_MACHINE_CARD_BAD_BYTE", "100000"},
      {"ORBANDEL_MACHINE_CPU", "586"},
      {"ORBANDEL_MACHINE_TERMINAL_PICTURES", "ascii"},
  };
  for (const Case& c : cases) {
    Environment environment({{c.name, c.value}});
    const pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
    // Every case checks all of these fields, not just the one its variable sets. A card string
    // with one bad part must therefore leave port, IRQ and DMA at their defaults together.
    EXPECT_EQ(settings.front_end, defaults.front_end) << c.name << "=" << c.value;
    EXPECT_EQ(settings.window_scale, defaults.window_scale) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_port, defaults.card_port) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_irq, defaults.card_irq) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_dma, defaults.card_dma) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_dram_bytes, defaults.card_dram_bytes) << c.name << "=" << c.value;
    EXPECT_EQ(settings.audio_enabled, defaults.audio_enabled) << c.name << "=" << c.value;
    EXPECT_EQ(settings.windows_version, defaults.windows_version) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_fault, defaults.card_fault) << c.name << "=" << c.value;
    EXPECT_EQ(settings.card_bad_dram_byte, defaults.card_bad_dram_byte) << c.name << "=" << c.value;
    EXPECT_EQ(settings.cpu.model, defaults.cpu.model) << c.name << "=" << c.value;
    EXPECT_EQ(settings.terminal_pictures, defaults.terminal_pictures) << c.name << "=" << c.value;
  }
}

TEST(MachineSettings, CardOffAndNoXms) {
  // Unlike the bad values above, "off" and "0" are accepted, and each clears its installed flag.
  Environment environment({{"ORBANDEL_MACHINE_CARD", "off"}, {"ORBANDEL_MACHINE_XMS", "0"}});
  const pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  EXPECT_FALSE(settings.card_installed);
  EXPECT_FALSE(settings.xms_installed);
}

// A rejected value names the variable as it was set (a drive by its letter)
// and what it should have been.
TEST(MachineSettings, RejectedValuesAreReported) {
  Environment environment({{"ORBANDEL_MACHINE_DRIVE_E", ""}, {"ORBANDEL_MACHINE_XMS", "-1"}});
  ::testing::internal::CaptureStderr();
  // The messages are written while the settings are read, so this call has to stand between
  // starting and ending the capture.
  const pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  const std::string reported = ::testing::internal::GetCapturedStderr();
  // Asks by count because at() would throw for a drive that is not in the map.
  EXPECT_EQ(settings.drives.count('E'), 0u);
  EXPECT_EQ(settings.xms_total_bytes, pc::MachineSettings{}.xms_total_bytes);
  // The whole of stderr is compared, so an extra message, another order or changed wording fails
  // the test.
  EXPECT_EQ(reported,
            "Orbandel machine: ignoring ORBANDEL_MACHINE_DRIVE_E=\"\" (expected a host folder)\n"
            "Orbandel machine: ignoring ORBANDEL_MACHINE_XMS=\"-1\" (expected 0 (no XMS driver) to "
            "4194303 (KiB))\n");
}

// The README's table of the variables is the one the settings print.
TEST(MachineSettings, ReadmeTableIsTheHelpTable) {
  // The path starts from the source folder given by the build, so the working directory does not
  // matter.
  std::ifstream file(std::string(ORBANDEL_SOURCE_DIR) + "/platform/README.md");
  ASSERT_TRUE(file) << "platform/README.md";
  // Stream buffer iterators keep the white space and line ends, which the exact search below
  // needs.
  const std::string readme{std::istreambuf_iterator<char>(file), {}};
  const std::string table = pc::MachineSettingsHelp();
  // A search with rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(table.rfind(
                "| variable | values | default |\n|---|---|---|\n| `ORBANDEL_MACHINE_FRONTEND`", 0),
            0u);
  // The table must appear in the README character for character; the failure message prints the
  // text to paste there.
  const size_t at = readme.find(table);
  ASSERT_NE(at, std::string::npos) << "platform/README.md should show:\n" << table;
  // No row of a variable that is no longer read follows.
  EXPECT_NE(readme.substr(at + table.size(), 1), "|") << "a row too many after the table";
}

}  // namespace
