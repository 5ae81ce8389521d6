#pragma once
// A headless stepped machine for graphics tests: a temporary folder as drive
// C: holding the program and its packs, the graphics desktop started from
// there, and readers for what ended up in video memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/memory.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/video.h"
#include "tests/graphics/picture_writer.h"

namespace graphics_test {

using picture_writer::Bytes;
using Point = std::pair<int, int>;  // x, y
using Points = std::set<Point>;

// A fatal stop outside Harness::Run fails the test instead of ending the binary.
struct ProgramEnded {
  uint8_t exit_code = 0;
};
inline void ThrowProgramEnded(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

// The machine's own 8x16 ROM font.
inline picture_writer::FontBytes RomFont() {
  picture_writer::FontBytes font{};
  const VideoFarPointer rom = VideoRomFont(16);
  for (size_t i = 0; i < font.size(); ++i)
    font[i] = *FarPtr(rom.segment, static_cast<uint16_t>(rom.offset + i));
  return font;
}

class GraphicsMachine {
 public:
  GraphicsMachine()
      : folder_(std::filesystem::temp_directory_path() /
                ("orbandel_graphics_" + std::to_string(::getpid()) + "_" + TestName())),
        harness_(Settings(folder_)) {
    pc::SetExitHook(ThrowProgramEnded);
    WritePack("DESIGN.PAK", picture_writer::DesignPackItems(RomFont()));
  }
  ~GraphicsMachine() {
    pc::SetExitHook(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  GraphicsMachine(const GraphicsMachine&) = delete;
  GraphicsMachine& operator=(const GraphicsMachine&) = delete;

  pc::Harness& harness() { return harness_; }
  const pc::Harness& harness() const { return harness_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The desktop's start with the system font made current, and the mouse unit's.
  void StartDesktop() {
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    SetFont(&DesktopFont);
    MouseStart();
  }

  void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream file(folder_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WritePack(const std::string& name, const std::vector<Bytes>& items) {
    ASSERT_EQ(picture_writer::WritePack((folder_ / name).string(), items), "");
  }

  // Runs code that may stop the program; true when it did, with exit code 0.
  bool StopsProgram(const std::function<void()>& code) {
    const pc::Harness::Result result = harness_.Run([&] {
      code();
      return 1;
    });
    pc::SetExitHook(ThrowProgramEnded);
    return result.end == pc::Harness::End::kExited && result.exit_code == 0;
  }
  // The last line the program wrote to standard output.
  std::string LastOutputLine() const {
    std::string output = harness_.ConsoleOutput();
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    const size_t start = output.find_last_of("\r\n");
    return start == std::string::npos ? output : output.substr(start + 1);
  }

  // The pixel at (x, y) of the current screen, straight from video memory.
  uint8_t Pixel(int x, int y) const {
    return harness_.VideoMemory()[static_cast<size_t>(y) * ModeInfo.bytes_per_scan_line +
                                  static_cast<size_t>(x)];
  }
  // Every non-zero pixel of the screen.
  Points LitPixels() const {
    Points lit;
    for (int y = 0; y < YRes(); ++y) {
      for (int x = 0; x < XRes(); ++x) {
        if (Pixel(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }
  // Whether video memory past the screen's last row is still all zero.
  bool NothingBeyondTheScreen() const {
    const auto memory = harness_.VideoMemory();
    const size_t end = size_t{ModeInfo.bytes_per_scan_line} * YRes();
    return std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(end), memory.end(),
                       [](uint8_t byte) { return byte == 0; });
  }

 private:
  static std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }
  static pc::MachineSettings Settings(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
    settings.drives['C'] = folder.string();
    settings.program_path = (folder / "ORBANDEL.EXE").string();
    return settings;
  }

  std::filesystem::path folder_;
  pc::Harness harness_;
};

}  // namespace graphics_test
