// orbandel-playerbench startup|lag
//
// Runs the real player from the build's program folder on the machine the
// environment's settings describe (ORBANDEL_MACHINE_FRONTEND and friends),
// in real time, with the shipped modules in the selector, and measures:
//
//   startup  the host time from this program's start to the selector's first
//            screen (its status row drawn), then quits the player;
//   lag      with the window and an audio device: for every row change while
//            a shipped module plays, the host time from the moment the row's
//            tick is heard (the machine time the audio device has taken)
//            to the moment the window first shows the new row.
//
// The figures are printed when the player ends.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/host/clock_thread.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/video/text_screen.h"
#include "shell/launch/launch.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;
using pc::MachineTime;

constexpr MachineTime kPoll = pc::kNanosecondsPerMillisecond;
constexpr int kStatusRow = 48;  // the selector's row 49: "  Size: ..."
constexpr double kLagGoalMs = 30;
constexpr int kRowFieldLine = 5;  // the tracking screen's "Row nnn/nnn" field (row 5)

uint64_t SteadyNs() { return pc::host::AudioPosition::SteadyNs(); }

const uint64_t program_start_ns = SteadyNs();
LaunchPlan plan;

// --- startup ------------------------------------------------------------------------

std::atomic<uint64_t> selector_seen_ns{0};

class SelectorWatch : public pc::ClockClient {
 public:
  void OnClockEvent(uint32_t) override {
    std::vector<std::string> lines;
    if (pc::CurrentTextScreenLines(lines) && lines.size() > kStatusRow &&
        lines[kStatusRow].rfind("  Size:", 0) == 0) {
      selector_seen_ns = SteadyNs();
      pc::HostRequestClose();
      return;
    }
    pc::Machine& machine = pc::Machine::Current();
    machine.clock().Schedule(machine.clock().Now() + kPoll, *this, 0);
  }
};
SelectorWatch selector_watch;

void ReportStartup() {
  const uint64_t seen = selector_seen_ns.load();
  if (seen == 0) {
    std::printf("startup: the selector never showed\n");
    return;
  }
  std::printf("startup: %.1f ms from the program's start to the selector's first screen\n",
              double(seen - program_start_ns) / 1e6);
}

// --- lag ------------------------------------------------------------------------------

struct RowChange {
  MachineTime tick;
  int row;
};
struct Capture {
  MachineTime snapshot;
  int row;
};
struct Shown {
  MachineTime snapshot;
  MachineTime heard;
  uint64_t steady_ns;
};
std::mutex trace_mutex;
std::vector<RowChange> row_changes;
std::vector<Capture> captures;
std::vector<Shown> shown;
int last_row = -1;

// The row the tracking screen shows, -1 on any other screen.
int RowOnScreen() {
  std::vector<std::string> lines;
  if (!pc::CurrentTextScreenLines(lines) || lines.size() <= kRowFieldLine) return -1;
  const std::string& line = lines[kRowFieldLine - 1];
  const size_t at = line.find("Row ");
  if (at == std::string::npos || at + 7 > line.size()) return -1;
  return std::atoi(line.substr(at + 4, 3).c_str());
}

void OnTick() {
  const int row = GetRow();
  if (row == last_row) return;
  last_row = row;
  std::lock_guard<std::mutex> lock(trace_mutex);
  row_changes.push_back({MachineNow(), row});
}

void OnCaptured(MachineTime snapshot) {
  const int row = RowOnScreen();
  std::lock_guard<std::mutex> lock(trace_mutex);
  captures.push_back({snapshot, row});
}

void OnShown(MachineTime snapshot, MachineTime heard, uint64_t steady_ns) {
  std::lock_guard<std::mutex> lock(trace_mutex);
  shown.push_back({snapshot, heard, steady_ns});
}

// When the machine time was heard: between the two shown records around it.
double HeardAtNs(MachineTime time) {
  for (size_t i = 1; i < shown.size(); ++i) {
    if (shown[i].heard < time) continue;
    const Shown& a = shown[i - 1];
    const Shown& b = shown[i];
    if (b.heard == a.heard) return double(b.steady_ns);
    return double(a.steady_ns) +
           double(time - a.heard) * double(b.steady_ns - a.steady_ns) / double(b.heard - a.heard);
  }
  return -1;
}

void ReportLag() {
  std::lock_guard<std::mutex> lock(trace_mutex);
  std::vector<double> lags;
  for (const RowChange& change : row_changes) {
    // The first shown copy whose screen has this row.
    const Shown* first = nullptr;
    for (const Shown& s : shown) {
      const auto capture = std::find_if(captures.begin(), captures.end(),
                                        [&](const Capture& c) { return c.snapshot == s.snapshot; });
      if (capture != captures.end() && capture->row == change.row && s.snapshot >= change.tick) {
        first = &s;
        break;
      }
    }
    if (first == nullptr) continue;
    const double heard = HeardAtNs(change.tick);
    if (heard < 0) continue;
    lags.push_back((double(first->steady_ns) - heard) / 1e6);
  }
  if (lags.size() < 10 || shown.empty() || shown.back().heard == 0) {
    std::printf("lag: too few row changes seen on screen (%zu); is a window with sound open?\n",
                lags.size());
    return;
  }
  std::sort(lags.begin(), lags.end());
  double sum = 0;
  for (const double lag : lags) sum += lag;
  const auto at = [&](double share) {
    return lags[static_cast<size_t>(share * (lags.size() - 1))];
  };
  std::printf(
      "lag: %zu row changes; screen after sound by %.1f ms on average, median %.1f, "
      "95th percentile %.1f, range %.1f to %.1f ms\n",
      lags.size(), sum / double(lags.size()), at(0.5), at(0.95), lags.front(), lags.back());
  std::printf(at(0.95) <= kLagGoalMs ? "goal met (95%% within %.0f ms)\n"
                                     : "goal missed (95%% not within %.0f ms)\n",
              kLagGoalMs);
}

// --- the program ------------------------------------------------------------------------

bool lag_mode = false;

int ProgramMain() {
  RequestStart(plan);
  if (lag_mode) {
    SetTickTraceHook(OnTick);
  } else {
    pc::Machine& machine = pc::Machine::Current();
    machine.clock().Schedule(machine.clock().Now() + kPoll, selector_watch, 0);
  }
  return OrbandelMain();
}

void Report() {
  if (lag_mode) {
    ReportLag();
  } else {
    ReportStartup();
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "startup" && mode != "lag") {
    std::fprintf(stderr, "usage: orbandel-playerbench startup|lag\n");
    return 2;
  }
  lag_mode = mode == "lag";
  const std::string executable = (fs::path(ORBANDEL_PROGRAM_DIR) / "ORBANDEL").string();
  const InstallLayout layout = FindInstallLayout(executable, "", nullptr, nullptr);
  plan.start_folder = layout.modules_dir;

  pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  settings.program_path = executable;
  if (lag_mode) {
    // Down and Enter on the first shipped module once the selector is up;
    // 20 seconds of play.
    const fs::path script = fs::temp_directory_path() / "orbandel-lagbench.script";
    std::ofstream(script) << "wait 2.5\nkey Down\nkey Enter\nwait 20\n";
    settings.script_path = script.string();
    pc::host::SetFrameTrace({OnCaptured, OnShown});
  }
  std::atexit(Report);
  return RunOnMachine(settings, ProgramMain);
}
