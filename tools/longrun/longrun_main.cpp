// orbandel-longrun [--minutes M] [--pc-timer]
//
// A long run of the machine and the engine: a looping module (two patterns of
// 64 rows at speed 6 and tempo 125, 15.36 seconds a pass) plays on a headless
// machine with a stepped clock for M minutes of machine time (default 60),
// as fast as the processor allows. Every minute it notes the card's output
// against the machine clock, the engine's loop counter and playing seconds,
// and the heap in use; at the end it checks that memory did not grow, the
// output kept pace with the clock, and the counters are what the song's
// length gives. Exit status 0 when every check holds.
#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "tests/engine/module_writer.h"

namespace {

constexpr double kTickSeconds = 0.02;                       // tempo 125: 50 ticks a second
constexpr double kPassSeconds = 2 * 64 * 6 * kTickSeconds;  // two patterns, 6 ticks a row
// The first row is read on the sixth tick after the start (the row countdown
// starts at the speed), so every wrap comes that much after whole passes.
constexpr double kFirstRowSeconds = 6 * kTickSeconds;
constexpr int64_t kHeapGrowthAllowedBytes = 64 * 1024;
constexpr double kDriftAllowedMs = 2.0;
constexpr int kRowsPerPattern = 64;
constexpr int kChannels = 4;

struct Options {
  int minutes = 60;
  bool pc_timer = false;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--minutes" && i + 1 < argc) {
      options.minutes = std::atoi(argv[++i]);
      if (options.minutes < 1) return std::nullopt;
    } else if (word == "--pc-timer") {
      options.pc_timer = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Counts the card's output frames, at whatever rate each push comes.
class FrameCounter final : public pc::AudioSink {
 public:
  void PushFrames(const int16_t*, size_t frames, uint32_t rate_hz) override {
    if (rate_hz == 0) return;
    seconds_ += static_cast<long double>(frames) / rate_hz;
    frames_ += frames;
    rate_hz_ = rate_hz;
  }
  double seconds() const { return static_cast<double>(seconds_); }
  uint64_t frames() const { return frames_; }
  uint32_t rate_hz() const { return rate_hz_; }

 private:
  long double seconds_ = 0;
  uint64_t frames_ = 0;
  uint32_t rate_hz_ = 0;
};

// Notes on a pass's wrap, from inside the engine's interrupt.
struct Wraps {
  pc::MachineTime start = 0;
  uint8_t last_count = 0;
  std::vector<double> at_seconds;
};
Wraps wraps;

void OnTick() {
  const uint8_t count = GetLoopCount();
  if (count == wraps.last_count) return;
  wraps.last_count = count;
  wraps.at_seconds.push_back(static_cast<double>(MachineNow() - wraps.start) /
                             pc::kNanosecondsPerSecond);
}

// Four channels of notes every fourth row over a looped square wave.
module_writer::Bytes LoopingModule() {
  module_writer::ModSong song;
  song.title = "long run";
  module_writer::ModSample sample;
  sample.name = "square wave";
  sample.data.resize(1000);
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = (i / 50) % 2 ? 60 : -60;
  sample.loop_length_words = 500;
  song.samples.push_back(sample);
  song.song_length = 2;
  song.orders[0] = 0;
  song.orders[1] = 1;
  constexpr uint16_t kPeriods[] = {428, 381, 339, 320};
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int row = 0; row < kRowsPerPattern; row += 4) {
      for (int channel = 0; channel < kChannels; ++channel)
        song.At(pattern, row, channel) = {kPeriods[(row / 4 + channel) % 4], 1, 0, 0};
    }
  }
  return module_writer::WriteMod(song);
}

int64_t HeapInUseBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

int64_t ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  int64_t size_pages = 0;
  int64_t resident_pages = 0;
  statm >> size_pages >> resident_pages;
  return resident_pages * 4;
}

struct Sample {
  int minute = 0;
  double machine_seconds = 0;
  double audio_seconds = 0;
  unsigned loops = 0;
  unsigned playing_seconds = 0;
  int64_t heap_bytes = 0;
  int64_t resident_kib = 0;
  double drift_ms() const { return (audio_seconds - machine_seconds) * 1000.0; }
};

void PrintSample(const Sample& s) {
  std::printf("%6d %10.3f %10.3f %9.3f %6u %8u %12" PRId64 " %10" PRId64 "\n", s.minute,
              s.machine_seconds, s.audio_seconds, s.drift_ms(), s.loops, s.playing_seconds,
              s.heap_bytes, s.resident_kib);
}

bool Check(bool holds, const std::string& what) {
  std::printf("%s  %s\n", holds ? "ok  " : "FAIL", what.c_str());
  return holds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "usage: orbandel-longrun [--minutes M] [--pc-timer]\n");
    return 2;
  }
  const Options options = *parsed;
  const module_writer::TempFolder folder;
  folder.Write("LONGRUN.MOD", LoopingModule());

  pc::MachineSettings settings = pc::SteppedSettings();
  settings.drives['C'] = folder.path().string();
  pc::Machine machine(settings);
  SetGusPort(settings.card_port);
  SetGusIrq(settings.card_irq);
  SetGusDma(settings.card_dma);
  if (LoadModule("C:\\LONGRUN.MOD", 0, 1) != kLoadOk) {
    std::fprintf(stderr, "orbandel-longrun: the module does not load\n");
    return 1;
  }

  // The run's own notes take their room first, so that the heap's figures
  // are the machine's and the engine's alone.
  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>(options.minutes));
  wraps.at_seconds.reserve(static_cast<size_t>(options.minutes * 60 / kPassSeconds) + 2);
  FrameCounter output;
  pc::SetAudioSink(&output);
  SetTickTraceHook(OnTick);
  wraps.start = MachineNow();
  StartPlaying(0xFF, 127, options.pc_timer ? 0 : 1);

  std::printf("%s timer, %d minutes of machine time, a pass every %.2f s\n",
              options.pc_timer ? "PC" : "card", options.minutes, kPassSeconds);
  std::printf("%6s %10s %10s %9s %6s %8s %12s %10s\n", "minute", "machine_s", "audio_s", "drift_ms",
              "loops", "play_s", "heap_bytes", "rss_kib");
  constexpr pc::MachineTime kSlice = pc::kNanosecondsPerMillisecond;
  for (int minute = 1; minute <= options.minutes; ++minute) {
    const pc::MachineTime minute_end = wraps.start + minute * 60 * pc::kNanosecondsPerSecond;
    while (MachineNow() < minute_end) {
      const pc::MachineTime slice_end = std::min(minute_end, MachineNow() + kSlice);
      machine.AdvanceTo(std::max(MachineNow(), machine.clock().NextEventBefore(slice_end)));
    }
    Sample sample;
    sample.minute = minute;
    sample.machine_seconds =
        static_cast<double>(MachineNow() - wraps.start) / pc::kNanosecondsPerSecond;
    sample.audio_seconds = output.seconds();
    sample.loops = GetLoopCount();
    sample.playing_seconds = GetPlayingSeconds();
    sample.heap_bytes = HeapInUseBytes();
    sample.resident_kib = ResidentKib();
    samples.push_back(sample);
    if (minute == 1 || minute % 5 == 0 || minute == options.minutes) PrintSample(sample);
  }
  SetTickTraceHook(nullptr);
  StopPlaying();
  UnloadModule();
  pc::SetAudioSink(nullptr);

  const Sample& first = samples.front();
  const Sample& last = samples.back();
  int64_t heap_peak = 0;
  double worst_drift_ms = 0;
  for (const Sample& s : samples) {
    heap_peak = std::max(heap_peak, s.heap_bytes - first.heap_bytes);
    if (std::abs(s.drift_ms()) > std::abs(worst_drift_ms)) worst_drift_ms = s.drift_ms();
  }
  // The counter stops at 254 (255 means a stop command).
  const auto expected_loops = std::min(
      254u, static_cast<unsigned>((last.machine_seconds - kFirstRowSeconds) / kPassSeconds));
  // Between the first wrap and the last, which leaves out the first row's wait.
  const size_t wrap_count = wraps.at_seconds.size();
  const double mean_pass = wrap_count < 2 ? 0
                                          : (wraps.at_seconds.back() - wraps.at_seconds.front()) /
                                                static_cast<double>(wrap_count - 1);
  char line[200];
  std::printf("\noutput: %" PRIu64 " frames at %u Hz\n", output.frames(), output.rate_hz());
  bool all = true;
  std::snprintf(line, sizeof line,
                "heap in use after the first minute grew by at most %" PRId64
                " bytes (end %+" PRId64 ", allowed %" PRId64 ")",
                heap_peak, last.heap_bytes - first.heap_bytes, kHeapGrowthAllowedBytes);
  all &= Check(heap_peak <= kHeapGrowthAllowedBytes, line);
  std::snprintf(line, sizeof line,
                "card output against the machine clock: worst drift %.3f ms (allowed %.1f)",
                worst_drift_ms, kDriftAllowedMs);
  all &= Check(std::abs(worst_drift_ms) <= kDriftAllowedMs && output.frames() > 0, line);
  std::snprintf(line, sizeof line, "loop counter %u, expected %u (a pass every %.2f s)", last.loops,
                expected_loops, kPassSeconds);
  all &= Check(last.loops == expected_loops, line);
  std::snprintf(line, sizeof line,
                "mean pass %.6f s between %zu wraps (the first at %.3f s), expected %.2f s",
                mean_pass, wrap_count, wrap_count > 0 ? wraps.at_seconds.front() : 0.0,
                kPassSeconds);
  all &= Check(std::abs(mean_pass - kPassSeconds) <= kPassSeconds * 0.001, line);
  const auto expected_seconds = static_cast<unsigned>(last.machine_seconds);
  std::snprintf(line, sizeof line, "playing seconds %u, expected %u", last.playing_seconds,
                expected_seconds);
  all &= Check(
      last.playing_seconds + 1 >= expected_seconds && last.playing_seconds <= expected_seconds,
      line);
  return all ? 0 : 1;
}
