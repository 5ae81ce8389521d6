#pragma once
// A headless, stepped machine over a fresh host folder shown as drive C:,
// the program's directory C:\PROG\ inside it with the built packs, the card
// at its default port, the graphics desktop and ORBANDEL.PAK open, and the
// selector's shared state set back to its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/machine/clock.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "selector/database.h"
#include "selector/load_file.h"
#include "selector/module_selector.h"
#include "selector/viewer.h"
#include "support/format.h"
#include "support/xmsmem.h"
#include "tests/engine/module_writer.h"

class SelectorTest : public ::testing::Test {
 protected:
  SelectorTest() {
    const std::filesystem::path program = folder_.path() / "PROG";
    std::filesystem::create_directories(program);
    std::ofstream(program / "ORBANDEL.EXE") << "program";
    for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
      std::filesystem::copy_file(std::filesystem::path(ORBANDEL_PROGRAM_DIR) / pack,
                                 program / pack);
    }
    settings_ = pc::SteppedSettings();
    settings_.drives['C'] = folder_.path().string();
    settings_.program_path = (program / "ORBANDEL.EXE").string();
    settings_.country_from_host = false;
  }
  ~SelectorTest() override {
    OrbandelPack.Done();
    CloseLookupFiles();
    CloseModuleSelector();
    UnloadModule();
    harness_.reset();
    // Give back write permission so the folder can be removed.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path(), error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }

  void SetUp() override { StartMachine(); }

  // A new machine with the settings as they are now.
  void StartMachine() {
    CloseLookupFiles();
    CloseModuleSelector();
    UnloadModule();
    harness_.reset();
    harness_ = std::make_unique<pc::Harness>(settings_);
    SetGusPort(settings_.card_port);
    SetGusIrq(settings_.card_irq);
    SetGusDma(0);
    StartXmsMemory();
    UseCountryInfo(DefaultCountryInfo());
    harness_->Run([] {
      StartGraphicsDesktop();
      OrbandelPack.Init(ProgramDir() + "ORBANDEL.PAK");
      return 0;
    });
    SortKey = 1;
    ViewerSortKey = 1;
    SelectorStartDirectory = ".\\";
    StartFileSelector();
    StartDatabase();
  }

  pc::Harness& harness() { return *harness_; }
  std::filesystem::path Host(std::string_view relative) const { return folder_.path() / relative; }

  void WriteFile(std::string_view relative, const module_writer::Bytes& bytes) {
    const std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
  }
  void WriteText(std::string_view relative, std::string_view text) {
    WriteFile(relative, module_writer::Bytes(text.begin(), text.end()));
  }
  void MakeFolder(std::string_view relative) {
    std::filesystem::create_directories(Host(relative));
  }
  std::string ReadHostFile(std::string_view relative) const {
    std::ifstream stream(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }

  // A text row of the screen (from 1), trailing blanks removed.
  std::string Row(int row) const { return harness_->TextRow(row - 1); }
  uint8_t Attribute(int row, int column) const {
    return harness_->TextAttribute(row - 1, column - 1);
  }

  // Writes both database files from records, each index entry naming its record's position.
  void WriteDatabase(const std::vector<ModuleRecord>& records) {
    module_writer::Bytes data;
    module_writer::Bytes index;
    for (const ModuleRecord& record : records) {
      const auto position = static_cast<uint32_t>(data.size());
      for (int i = 0; i < 4; ++i) index.push_back(static_cast<uint8_t>(position >> (8 * i)));
      index.push_back(static_cast<uint8_t>(record.file_name.empty() ? 0 : record.file_name[0]));
      const std::vector<uint8_t> bytes = EncodeRecord(record);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    WriteFile("PROG/ORBANDEL.DAT", data);
    WriteFile("PROG/ORBANDEL.IDX", index);
    StartDatabase();
  }

  module_writer::TempFolder folder_;
  pc::MachineSettings settings_;
  std::unique_ptr<pc::Harness> harness_;
};

// The 640x480 screen as palette indices, row by row; empty in a text mode.
using ScreenPixels = std::vector<uint8_t>;
inline ScreenPixels CaptureScreen(const pc::Harness& harness) {
  const pc::VideoFrame frame = harness.Frame();
  if (frame.width != 640 || frame.height != 480) return {};
  const auto memory = harness.VideoMemory();
  ScreenPixels pixels;
  for (int y = 0; y < 480; ++y) {
    const auto row = memory.begin() + static_cast<std::ptrdiff_t>(y) * ModeInfo.bytes_per_scan_line;
    pixels.insert(pixels.end(), row, row + 640);
  }
  return pixels;
}
inline uint8_t PixelAt(const ScreenPixels& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
}
// How many columns of the title screen's progress strip (rows 455 to 479),
// from the left, are inverted against the screen before; -1 when a column
// after them changed too.
inline int InvertedStripColumns(const ScreenPixels& before, const ScreenPixels& now) {
  auto column_is = [&](int x, bool inverted) {
    for (int y = 455; y < 480; ++y) {
      const uint8_t was = PixelAt(before, x, y);
      if (PixelAt(now, x, y) != (inverted ? 255 - was : was)) return false;
    }
    return true;
  };
  int count = 0;
  while (count < 640 && column_is(count, true)) ++count;
  for (int x = count; x < 640; ++x) {
    if (!column_is(x, false)) return -1;
  }
  return count;
}

// Copies of the screen taken at machine times while the program runs (and
// saved as PNG files when ORBANDEL_SCREENSHOTS names a folder).
class ScreensAt : public pc::ClockClient {
 public:
  ScreensAt(pc::Harness& harness, const std::vector<pc::MachineTime>& times,
            std::vector<std::string> names = {})
      : screens(times.size()), harness_(harness), names_(std::move(names)) {
    for (size_t i = 0; i < times.size(); ++i)
      harness_.machine().clock().Schedule(times[i], *this, static_cast<uint32_t>(i));
  }
  ~ScreensAt() override {
    for (size_t i = 0; i < screens.size(); ++i)
      harness_.machine().clock().Cancel(*this, static_cast<uint32_t>(i));
  }
  ScreensAt(const ScreensAt&) = delete;
  ScreensAt& operator=(const ScreensAt&) = delete;

  void OnClockEvent(uint32_t tag) override {
    screens[tag] = CaptureScreen(harness_);
    const char* folder = std::getenv("ORBANDEL_SCREENSHOTS");
    if (folder != nullptr && tag < names_.size())
      harness_.SaveScreenshot(std::string(folder) + "/" + names_[tag] + ".png");
  }

  std::vector<ScreenPixels> screens;

 private:
  pc::Harness& harness_;
  std::vector<std::string> names_;
};

inline ModuleRecord Record(std::string name, std::string title, std::string author = "",
                           uint32_t seconds = 0) {
  ModuleRecord record;
  record.file_name = std::move(name);
  record.title = std::move(title);
  record.author = std::move(author);
  record.info.playing_time = seconds;
  return record;
}

// A small MOD with a title, instrument names and one 64-row pattern.
inline module_writer::Bytes SmallMod(std::string title = "test mod",
                                     std::vector<std::string> names = {}) {
  module_writer::ModSong song;
  song.title = std::move(title);
  song.song_length = 1;
  for (std::string& name : names) {
    module_writer::ModSample sample;
    sample.name = std::move(name);
    sample.data.assign(64, 20);
    song.samples.push_back(std::move(sample));
  }
  if (song.samples.empty()) {
    module_writer::ModSample sample;
    sample.data.assign(64, 20);
    song.samples.push_back(sample);
  }
  song.patterns.assign(1, std::vector<module_writer::ModCell>(64 * 4));
  return module_writer::WriteMod(song);
}
