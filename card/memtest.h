#pragma once
// The card memory test: every byte of the card's DRAM gets a pattern and is
// read back, with the progress as a percentage on the console and a bar
// along the bottom of the graphics screen. A failing byte ends the program
// with a text report.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The last address tested for a card of dram_size_kib KiB as GusDramSize
// counts them (1023 standing for 1 MiB): only installed memory is tested,
// and at least the first KiB, so a card without working DRAM fails there.
uint32_t MemoryTestLastAddress(uint16_t dram_size_kib);

// The byte written at an address: the low byte of the address's square.
constexpr uint8_t MemoryTestPattern(uint32_t address) {
  const uint32_t low = address & 0xFF;
  return static_cast<uint8_t>(low * low);
}

// The progress shown every KiB: the percentage written over itself, and the
// bar's columns that are newly covered.
class MemoryTestProgress {
 public:
  explicit MemoryTestProgress(uint16_t screen_width) : screen_width_(screen_width) {}
  struct Step {
    std::string text;           // "12.34%" and a carriage return
    uint16_t first_column = 0;  // columns first_column..end_column-1 get inverted
    uint16_t end_column = 0;
  };
  Step At(uint32_t address, uint32_t last_address);

 private:
  uint16_t screen_width_;
  double previous_percent_ = 0.0;
};

// Where the bar is drawn: the graphics screen behind the test inverts each
// pixel of the columns, in its bottom 30 rows.
class MemoryTestBar {
 public:
  virtual ~MemoryTestBar() = default;
  virtual uint16_t ScreenWidth() const = 0;
  virtual void InvertColumns(uint16_t first_column, uint16_t end_column) = 0;
};

// Tests every byte from 0 to the last address, showing the progress. No
// module may play meanwhile. Returns the first address that did not read
// back its pattern, or nothing when all did.
std::optional<uint32_t> RunMemoryTest(MemoryTestBar& bar);

// The report of a failing address. windows_name: the Windows that hosts the
// program, empty under plain DOS.
std::vector<std::string> MemoryErrorReport(uint32_t address, std::string_view windows_name);
// Sets the 80x25 colour text mode, writes the report and ends the program
// (exit code 0).
[[noreturn]] void ShowMemoryError(uint32_t address, std::string_view windows_name);
