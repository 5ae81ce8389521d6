// The card's sound on its way to the audio device, as the window front end
// plays it (a 48000 Hz device taking 1024 frames a callback, the clock
// thread advancing the machine every 2 ms to the device's position plus a
// 100 ms lead), simulated on a virtual wall clock:
//
// - latency_ms: from the moment the machine renders a click to the moment the
//   device plays it (the lead plus the device's callback block; anything the
//   resampler added would show here);
// - held_ms: the most the resampler held back at a time (it comes out of the
//   ring's share of the lead);
// - least_ring_ms: the least sound in the ring when the device asked for
//   more, the margin left before a stall of the clock thread is heard;
// - underrun_frames: frames the device found missing (silence).
//
// The time per iteration is the processor time to resample one second of the
// card's output at its rate with 14 (44100 Hz) and 32 (19293 Hz) voices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/audio_stream.h"
#include "platform/host/clock_thread.h"

namespace {

constexpr uint32_t kDeviceRateHz = 48000;
constexpr uint32_t kCallbackFrames = 1024;
constexpr pc::MachineTime kLead = 100 * pc::kNanosecondsPerMillisecond;
constexpr pc::MachineTime kSlice = 2 * pc::kNanosecondsPerMillisecond;
constexpr int16_t kClick = 20000;

struct Figures {
  double latency_ms = 0;  // the largest over the clicks
  double held_ms = 0;
  double least_ring_ms = 1e9;
  uint64_t underrun_frames = 0;
};

// Plays `seconds` of silence with a click every 250 ms of machine time (from
// 500 ms on) at the card's rate through a RingSink into the device.
Figures Simulate(uint32_t card_rate_hz, int seconds) {
  pc::AudioRing ring(kDeviceRateHz);
  pc::RingSink sink(ring, kDeviceRateHz);
  const pc::MachineTime click_every = 250 * pc::kNanosecondsPerMillisecond;
  const pc::MachineTime end = static_cast<pc::MachineTime>(seconds) * pc::kNanosecondsPerSecond;
  const pc::MachineTime callback_every =
      pc::kNanosecondsPerSecond * kCallbackFrames / kDeviceRateHz;

  Figures figures;
  std::vector<int16_t> card;
  std::vector<int16_t> block(kCallbackFrames * 2);
  std::vector<pc::MachineTime> clicks_rendered;  // wall time the machine rendered each click
  uint64_t rendered_frames = 0;                  // card frames pushed
  uint64_t played_frames = 0;                    // device frames played (including silence)
  uint64_t device_frames_out = 0;                // device frames the sink produced
  pc::MachineTime last_callback = 0;
  pc::MachineTime next_callback = 0;
  size_t clicks_heard = 0;
  for (pc::MachineTime wall = 0; wall < end;
       wall = std::min((wall / kSlice + 1) * kSlice, next_callback)) {
    if (wall % kSlice == 0) {
      // The clock thread's slice: the machine runs to the device's position
      // plus the lead, and the card's frames up to there go to the sink.
      const pc::MachineTime target = pc::host::AudioPacedTarget(
          played_frames, wall - last_callback, kCallbackFrames, kDeviceRateHz, kLead);
      const auto due = static_cast<uint64_t>(target * card_rate_hz / pc::kNanosecondsPerSecond);
      if (due > rendered_frames) {
        card.assign((due - rendered_frames) * 2, 0);
        for (uint64_t frame = rendered_frames; frame < due; ++frame) {
          const pc::MachineTime time = frame * pc::kNanosecondsPerSecond / card_rate_hz;
          const pc::MachineTime next = (frame + 1) * pc::kNanosecondsPerSecond / card_rate_hz;
          if (time >= click_every * 2 && time / click_every != next / click_every) {
            card[(frame - rendered_frames) * 2] = kClick;
            clicks_rendered.push_back(wall);
          }
        }
        const size_t before = ring.AvailableFrames();
        sink.PushFrames(card.data(), due - rendered_frames, card_rate_hz);
        device_frames_out += ring.AvailableFrames() - before;
        rendered_frames = due;
        const double held_ms = (static_cast<double>(rendered_frames) / card_rate_hz -
                                static_cast<double>(device_frames_out) / kDeviceRateHz) *
                               1000;
        figures.held_ms = std::max(figures.held_ms, held_ms);
      }
    }
    if (wall >= next_callback) {
      // The device: from half a second on (once the ring has filled) the
      // ring's fill and the frames it lacked are counted.
      const bool counted = wall >= pc::kNanosecondsPerSecond / 2;
      if (counted) {
        figures.least_ring_ms =
            std::min(figures.least_ring_ms, ring.AvailableFrames() * 1000.0 / kDeviceRateHz);
      }
      std::fill(block.begin(), block.end(), int16_t{0});
      const size_t read = ring.Read(block.data(), kCallbackFrames);
      if (counted) figures.underrun_frames += kCallbackFrames - read;
      for (size_t frame = 0; frame < kCallbackFrames; ++frame) {
        if (block[frame * 2] < kClick / 2 || clicks_heard >= clicks_rendered.size()) continue;
        const pc::MachineTime heard = wall + frame * pc::kNanosecondsPerSecond / kDeviceRateHz;
        const double latency_ms = static_cast<double>(heard - clicks_rendered[clicks_heard]) / 1e6;
        figures.latency_ms = std::max(figures.latency_ms, latency_ms);
        ++clicks_heard;
        frame += 8;  // past the click's peak
      }
      played_frames += kCallbackFrames;
      last_callback = wall;
      next_callback += callback_every;
    }
  }
  return figures;
}

void BM_ToTheDevice(benchmark::State& state) {
  const auto card_rate_hz = static_cast<uint32_t>(state.range(0));
  const Figures figures = Simulate(card_rate_hz, 10);
  state.counters["latency_ms"] = figures.latency_ms;
  state.counters["held_ms"] = figures.held_ms;
  state.counters["least_ring_ms"] = figures.least_ring_ms;
  state.counters["underrun_frames"] = static_cast<double>(figures.underrun_frames);

  // One second of the card's output in the clock thread's 2 ms pieces.
  std::vector<int16_t> second(card_rate_hz * 2);
  for (size_t sample = 0; sample < second.size(); ++sample) {
    second[sample] = static_cast<int16_t>((sample * 7919) % 20000 - 10000);
  }
  const size_t piece = card_rate_hz / 500;
  pc::AudioRing ring(kDeviceRateHz * 2);
  pc::RingSink sink(ring, kDeviceRateHz);
  std::vector<int16_t> drain(kDeviceRateHz * 4);
  for (auto _ : state) {
    for (size_t first = 0; first < card_rate_hz; first += piece) {
      sink.PushFrames(second.data() + first * 2, std::min(piece, card_rate_hz - first),
                      card_rate_hz);
    }
    ring.Read(drain.data(), kDeviceRateHz * 2);
  }
}
BENCHMARK(BM_ToTheDevice)->Arg(44100)->Arg(19293)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
