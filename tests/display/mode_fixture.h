#pragma once
// The graphics display modes on the headless machine: the shell's machine
// (card at 220h, the engine playing modules as machine time passes) with the
// four packs the build made in the program's folder, the graphics desktop,
// the mouse and the old-style lettering started as the program starts them,
// small XM modules whose notes, instruments and sample bytes a test chooses,
// and readers for the screen and for mouse events at given machine times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/module_facts.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/input/host_input.h"
#include "platform/machine/front_end.h"
#include "tests/display/header_band_fixture.h"
#include "tests/graphics/graphics_fixture.h"

namespace mode_test {

using graphics_test::Points;
using shell_test::kMillisecond;
using shell_test::kSecond;

// One instrument of a test XM: a looped sample of length constant bytes
// (or of the given bytes), at a sample panning.
struct TestInstrument {
  std::string name = "tone";
  int8_t level = 20;
  uint8_t panning = 128;
  std::vector<int8_t> bytes{};
  size_t length = 20000;
};

// The XM note number of a note (1 = C-0, 12 = B-0).
constexpr uint8_t XmNote(int octave, int semitone) {
  return static_cast<uint8_t>(octave * 12 + semitone + 1);
}

// A note of a test XM: XM note numbers (97 is key off); instruments count
// from 1.
struct TestNote {
  int row = 0;
  int channel = 0;
  uint8_t note = 49;
  uint8_t instrument = 1;
};

struct TestSong {
  int channels = 4;
  int rows = 64;
  int orders = 1;  // pattern 0 at every order
  uint16_t speed = 6;
  uint16_t tempo = 125;
  std::vector<TestInstrument> instruments = {TestInstrument{}};
  std::vector<TestNote> notes{};
};

inline module_writer::Bytes WriteTestXm(const TestSong& song) {
  module_writer::XmSong xm;
  xm.title = "mode test";
  xm.channels = song.channels;
  xm.speed = song.speed;
  xm.tempo = song.tempo;
  xm.orders.assign(static_cast<size_t>(song.orders), 0);
  xm.patterns[0].rows = song.rows;
  xm.patterns[0].cells.resize(static_cast<size_t>(song.rows * song.channels));
  for (const TestNote& note : song.notes) {
    module_writer::XmCell& cell = xm.patterns[0].At(note.row, note.channel, song.channels);
    cell.note = note.note;
    cell.instrument = note.instrument;
  }
  for (const TestInstrument& instrument : song.instruments) {
    module_writer::XmSample sample;
    if (instrument.bytes.empty()) {
      sample.values.assign(instrument.length, instrument.level);
    } else {
      sample.values.assign(instrument.bytes.begin(), instrument.bytes.end());
    }
    sample.loop_type = 1;
    sample.loop_length = static_cast<uint32_t>(sample.values.size());
    sample.panning = instrument.panning;
    module_writer::XmInstrument xm_instrument;
    xm_instrument.name = instrument.name;
    xm_instrument.samples.push_back(sample);
    xm.instruments.push_back(xm_instrument);
  }
  return module_writer::WriteXm(xm);
}

// Mouse events the host sends at given machine times, so that they arrive
// while program code waits inside a mode's hook.
class MouseScript : public pc::ClockClient {
 public:
  struct Event {
    pc::MachineTime when = 0;
    int dx_mickeys = 0;
    int dy_mickeys = 0;
    uint8_t buttons = 0;
  };
  MouseScript(pc::Machine& machine, std::vector<Event> events)
      : machine_(machine), events_(std::move(events)) {
    if (!events_.empty()) machine_.clock().Schedule(events_[0].when, *this, 0);
  }
  ~MouseScript() override { machine_.clock().Cancel(*this, 0); }
  MouseScript(const MouseScript&) = delete;
  MouseScript& operator=(const MouseScript&) = delete;

 private:
  void OnClockEvent(uint32_t) override {
    const Event& event = events_[next_];
    pc::MouseMoveHostPointer(event.dx_mickeys, event.dy_mickeys, event.buttons);
    if (++next_ < events_.size()) machine_.clock().Schedule(events_[next_].when, *this, 0);
  }

  pc::Machine& machine_;
  std::vector<Event> events_;
  size_t next_ = 0;
};

class ModeTest : public header_band_test::GraphicsScreenTest {
 protected:
  void SetUp() override {
    GraphicsScreenTest::SetUp();
    for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
      std::filesystem::copy_file(std::filesystem::path(ORBANDEL_PROGRAM_DIR) / pack,
                                 HostPath(pack));
    }
    // A fatal stop fails the test instead of ending the binary.
    pc::SetExitHook(graphics_test::ThrowProgramEnded);
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    SetFont(&DesktopFont);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    MouseStart();
    MouseReset();
    OpenStylePack("oldstyle", 1.0);
    SetModuleFactSources({[] { return std::string("Somebody Else"); }, [] { return 77; }});
  }
  void TearDown() override {
    HideCursor();
    SetModuleFactSources({});
    // The packs go back to never opened, as other suites' tests expect them.
    for (TPack* pack : {&StylePack, &OrbandelPack, &DesignPack}) {
      pack->Done();
      *pack = TPack{};
    }
    pc::SetExitHook(nullptr);
    GraphicsScreenTest::TearDown();
  }

  // Loads the song, starts the mode and then the engine, as the shell does.
  void StartBeforeEngine(const TestSong& song, void (*start_mode)()) {
    WriteHostFile("TEST.XM", WriteTestXm(song));
    ASSERT_EQ(LoadModule("C:\\TEST.XM", 0, 0), kLoadOk);
    start_mode();
    StartPlaying(0xFF, 127, 1);
  }
  // Loads a module and starts the engine on it; the mode starts after it.
  void LoadAndPlay(const module_writer::Bytes& bytes, const std::string& name = "TEST.XM") {
    WriteHostFile(name, bytes);
    ASSERT_EQ(LoadModule("C:\\" + name, 0, 0), kLoadOk);
    StartPlaying(0xFF, shell.stereo_separation, 1);
  }
  // Machine time passes a millisecond at a time, the mode's frame hook after
  // each, until the engine shows row (at most limit of machine time); the
  // frame of that row is the caller's next.
  void UpdateUntilRow(uint8_t row, void (*update)(), pc::MachineTime limit = 20 * kSecond) {
    const pc::MachineTime start = MachineNow();
    while (MachineNow() - start < limit) {
      Play(kMillisecond);
      if (GetRow() == row) return;
      update();
    }
  }

  // The screen's pixels, row after row.
  std::vector<uint8_t> Screen() const {
    const auto memory = harness_->VideoMemory();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < YRes(); ++y) {
      const auto row =
          memory.begin() + static_cast<std::ptrdiff_t>(y) * ModeInfo.bytes_per_scan_line;
      pixels.insert(pixels.end(), row, row + XRes());
    }
    return pixels;
  }
  uint8_t At(const std::vector<uint8_t>& screen, int x, int y) const {
    return screen[static_cast<size_t>(y) * XRes() + static_cast<size_t>(x)];
  }
  // The points that differ between two screens.
  Points Changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) const {
    Points changed;
    for (int y = 0; y < YRes(); ++y) {
      for (int x = 0; x < XRes(); ++x) {
        if (At(before, x, y) != At(after, x, y)) changed.insert({x, y});
      }
    }
    return changed;
  }
  // The bytes of a pack item, read from the pack file in the program's folder.
  std::vector<uint8_t> PackItem(const std::string& pack, uint32_t item) const {
    const module_writer::Bytes file = ReadHostFile(pack);
    const auto longint = [&](size_t at) {
      return uint32_t{file.at(at)} | uint32_t{file.at(at + 1)} << 8 |
             uint32_t{file.at(at + 2)} << 16 | uint32_t{file.at(at + 3)} << 24;
    };
    const uint32_t count = longint(8);
    const uint32_t offset = longint(12 + 4 * (item - 1));
    const uint32_t size = longint(12 + 4 * count + 4 * (item - 1));
    return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size);
  }
  // Saves the screen as a PNG in ORBANDEL_SCREENSHOT_DIR when that is set.
  void SaveScreenshot(const std::string& name) const {
    if (const char* folder = std::getenv("ORBANDEL_SCREENSHOT_DIR")) {
      EXPECT_TRUE(harness_->SaveScreenshot(std::string(folder) + "/" + name + ".png"));
    }
  }
};

}  // namespace mode_test
