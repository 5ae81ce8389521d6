/*
 * Sizes the card's DRAM, then writes a pattern to one byte after another and reads each back at
 * once, stopping at the first mismatch. Every KiB, RunMemoryTest asks MemoryTestProgress for the
 * percentage text and the newly covered columns, writes the text and hands the columns to the
 * caller's bar. The patterns stay in DRAM, so its former contents are lost. A failing address goes
 * back to the caller, and ShowMemoryError can turn it into a report and end the program.
 */
#include "card/memtest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card/gus.h"
#include "platform/dos/dos.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/scrambled.h"
#include "support/textout.h"

namespace {

constexpr auto kTitle = Scramble("Orbandel Player - Gravis UltraSound memory test");
constexpr uint16_t kFullMegabyteKib = 1023;  // what GusDramSize says for 1 MiB
constexpr uint32_t kProgressEvery = 1024;

}  // namespace

// The sizing stops at the first KiB that does not keep a byte, so its count
// is the installed memory; the test goes no further.
uint32_t MemoryTestLastAddress(uint16_t dram_size_kib) {
  // 256 gives last address 262143, 1023 is taken as 1024 and gives 1048575, and 0 is raised to 1
  // and gives 1023.
  const uint32_t kib =
      dram_size_kib >= kFullMegabyteKib ? 1024u : std::max<uint32_t>(dram_size_kib, 1);
  return kib * 1024 - 1;
}

MemoryTestProgress::Step MemoryTestProgress::At(uint32_t address, uint32_t last_address) {
  // last_address must not be 0; MemoryTestLastAddress returns at least 1023.
  const double percent = static_cast<double>(address) / last_address * 100.0;
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%\r", percent);
  const double factor = screen_width_ / 100.0;
  Step step;
  step.text = text;
  // Both ends are rounded by the same formula, so each step starts where the last one ended and no
  // column is inverted twice, which would undo it. On a 640-column screen, going from 25% to 50%
  // yields columns 160 to 319.
  const long covered = std::lround(percent * factor);
  const long previous = std::lround(previous_percent_ * factor);
  // Without a new column both fields stay 0, which RunMemoryTest takes as nothing to draw.
  if (covered != previous) {
    step.first_column = static_cast<uint16_t>(previous);
    step.end_column = static_cast<uint16_t>(covered);
  }
  previous_percent_ = percent;
  return step;
}

std::optional<uint32_t> RunMemoryTest(MemoryTestBar& bar) {
  const uint32_t last = MemoryTestLastAddress(GusDramSize());
  MemoryTestProgress progress(bar.ScreenWidth());
  for (uint32_t address = 0; address <= last; ++address) {
    if (address % kProgressEvery == 0) {
      const MemoryTestProgress::Step step = progress.At(address, last);
      DosWriteText(step.text);
      if (step.end_column != step.first_column)
        bar.InvertColumns(step.first_column, step.end_column);
    }
    const uint8_t pattern = MemoryTestPattern(address);
    GusPoke(address, pattern);
    if (GusPeek(address) != pattern) return address;
  }
  return std::nullopt;
}

std::vector<std::string> MemoryErrorReport(uint32_t address, std::string_view windows_name) {
  std::vector<std::string> lines = {
      Unscramble(kTitle),
      "",
      "Warning! An error found in the Gravis UltraSound DRAM!",
      "Location: " + Decimal(static_cast<int32_t>(address)) + " " +
          Hex8(static_cast<int32_t>(address)),
      "",
      "Please check if the RAM is correctly put into the GUS's slot.",
      "If it is good, please run this test again. If it still shows an",
      "error, please consult the hardware dealer where you have bought the",
      "Gravis UltraSound and the RAM.",
      "",
  };
  if (!windows_name.empty()) {
    lines.push_back("Warning! " + std::string(windows_name) +
                    " is installed. If there is an UltraSound");
    lines.push_back("driver installed under Windows, it may lock the Gravis DRAM and no");
    lines.push_back("program will be able to write/read from it under DOS shell.");
    lines.push_back("Please run this program from DOS (select Start MS-DOS at the Startup menu)");
  } else {
    lines.push_back("Though Windows is not installed, if there are any multitasking operating");
    lines.push_back(
        "systems (such as OS/2) installed, a driver for Gravis UltraSound may lock the");
    lines.push_back(
        "Gravis DRAM and no program will be able to write/read from it under DOS shell.");
    lines.push_back("Please run this test from MS-DOS.");
  }
  return lines;
}

void ShowMemoryError(uint32_t address, std::string_view windows_name) {
  // The test runs behind a graphics screen, so text mode must come before the report.
  SetColourTextMode();
  SetTextAttribute(0x07);
  for (const std::string& line : MemoryErrorReport(address, windows_name)) {
    DosWriteText(line + "\r\n");
  }
  DosExit(0);
}
