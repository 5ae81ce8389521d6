// Ramping voices mixed a run at a time must give what mixing them frame by
// frame gives: across ramp limits, loops and turns, every rate range, a rate
// changed while its frame counter runs, and with the address engine looping,
// stopping or stopped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "tests/platform/gf1/gf1_fixture.h"

namespace gf1test {
namespace {

class Gf1RampMix : public Gf1Fixture {};

struct RampVoice {
  VoiceSetup setup;
  uint8_t rate = 0;
  uint8_t low = 0;            // ramp start, bits 11-4
  uint8_t high = 0;           // ramp end, bits 11-4
  uint8_t later_rate = 0xFF;  // written halfway through unless 0xFF
};

TEST_F(Gf1RampMix, RunsMixLikeSingleFrames) {
  // clang-format off
  const RampVoice kVoices[] = {
      // Every frame, turning at both limits, IRQ on, forward sample loop.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1010), .frequency_control = 0x0E34,
        .control = 0x08, .ramp_control = 0x38, .volume = 0x1000, .pan = 3},
       0x05, 0x10, 0xE0},
      // Every 8 frames, downward loop back to the end.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1100), .frequency_control = 0x0802,
        .control = 0x08, .ramp_control = 0x48, .volume = 0xC000, .pan = 12},
       0x47, 0x40, 0xC0},
      // Every 64 frames, turning, on a 16-bit loop.
      {{.start_20_9 = At(Translated(0x2000)), .end_20_9 = At(Translated(0x2800)),
        .position_20_9 = At(Translated(0x2100)), .frequency_control = 0x0A66, .control = 0x0C, .ramp_control = 0x18,
        .volume = 0x6000, .pan = 5},
       0x9F, 0x50, 0x80},
      // Every 512 frames, turning; becomes every frame halfway, mid-count.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1200), .frequency_control = 0x0600,
        .control = 0x08, .ramp_control = 0x18, .volume = 0x5000, .pan = 9},
       0xFF, 0x40, 0x80, 0x03},
      // Up without a loop: stops at the end, then plays on at that volume.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1000), .frequency_control = 0x0400,
        .control = 0x08, .ramp_control = 0x20, .volume = 0x0000, .pan = 0},
       0x1D, 0x00, 0xE0},
      // Step 0 above the end: every frame meets the limit and turns.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1040), .frequency_control = 0x0C00,
        .control = 0x08, .ramp_control = 0x18, .volume = 0xF000, .pan = 15},
       0x00, 0x10, 0x80},
      // Starting below the start going down, looping back to the end.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1300), .frequency_control = 0x0700,
        .control = 0x48, .ramp_control = 0x48, .volume = 0x0500, .pan = 7},
       0x0B, 0x40, 0xA0},
      // Address stopped: the held sample ramps.
      {{.position_20_9 = At(0x1001) + 0x100, .control = 0x01, .ramp_control = 0x18, .volume = 0x8000, .pan = 8},
       0x07, 0x20, 0xF0},
      // The address engine stops at its end while the ramp goes on.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1100), .position_20_9 = At(0x10F0), .frequency_control = 0x0400,
        .control = 0x20, .ramp_control = 0x18, .volume = 0x4000, .pan = 11},
       0x02, 0x10, 0xF0},
      // Bidirectional address loop at a high pitch, ramp every 8 frames with IRQ.
      {{.start_20_9 = At(0x1100), .end_20_9 = At(0x1180), .position_20_9 = At(0x1120), .frequency_control = 0x2A00,
        .control = 0x18, .ramp_control = 0x38, .volume = 0x3000, .pan = 1},
       0x7F, 0x10, 0xFF},
      // Down to silence under a hard pan, looping back to the end.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1000), .frequency_control = 0x0500,
        .control = 0x08, .ramp_control = 0x48, .volume = 0x0300, .pan = 14},
       0x3F, 0x00, 0x30},
      // Up to the top limit without a loop.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1080), .frequency_control = 0x0900,
        .control = 0x08, .ramp_control = 0x00, .volume = 0xE000, .pan = 2},
       0x01, 0x00, 0xFF},
      // Backward 16-bit loop at the top of a bank, ramp every 8 frames turning.
      {{.start_20_9 = At(0x1FF80), .end_20_9 = At(0x1FFFF) + 0x1E0, .position_20_9 = At(0x1FFFF) + 0x100,
        .frequency_control = 0x0500, .control = 0x4C, .ramp_control = 0x18, .volume = 0x9000, .pan = 13},
       0x5A, 0x60, 0xC0},
      // Every frame, turning; becomes every 64 frames halfway.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1010), .frequency_control = 0x0480,
        .control = 0x08, .ramp_control = 0x18, .volume = 0x2000, .pan = 4},
       0x09, 0x20, 0x90, 0x83},
  };
  // clang-format on
  for (uint32_t address = 0x1000; address < 0x2800; ++address) {
    Poke(address, static_cast<uint8_t>(std::lround(110 * std::sin(address * 0.13 + 2))));
  }
  for (uint32_t address = 0x3FF00; address < 0x40000; ++address) {
    Poke(address, static_cast<uint8_t>(std::lround(90 * std::sin(address * 0.07))));
  }
  struct Run {
    std::vector<int16_t> samples;
    std::vector<uint32_t> state;  // per voice: position, volume, both control bytes
    uint8_t irq_status = 0;
  };
  constexpr size_t kHalf = 3000;
  auto run = [&](std::span<const size_t> slices) {
    StartCard(14);
    for (size_t voice = 0; voice < std::size(kVoices); ++voice) {
      SelectVoice(static_cast<uint8_t>(voice));
      Write8(0x06, kVoices[voice].rate);
      Write8(0x07, kVoices[voice].low);
      Write8(0x08, kVoices[voice].high);
      SetUpVoice(static_cast<uint8_t>(voice), kVoices[voice].setup);
    }
    for (int half = 0; half < 2; ++half) {
      for (size_t done = 0, index = 0; done < kHalf; ++index) {
        const size_t frames = std::min(slices[index % slices.size()], kHalf - done);
        AdvanceFrames(frames);
        done += frames;
      }
      if (half == 1) break;
      for (size_t voice = 0; voice < std::size(kVoices); ++voice) {
        if (kVoices[voice].later_rate == 0xFF) continue;
        SelectVoice(static_cast<uint8_t>(voice));
        Write8(0x06, kVoices[voice].later_rate);
      }
    }
    Run result{sink_.samples, {}, PortIn8(kIrqStatus)};
    for (size_t voice = 0; voice < std::size(kVoices); ++voice) {
      SelectVoice(static_cast<uint8_t>(voice));
      result.state.insert(result.state.end(),
                          {ReadPosition(), Read16(0x89), Read8(0x80), Read8(0x8D)});
    }
    return result;
  };
  constexpr size_t kWhole[] = {kHalf};
  constexpr size_t kSingle[] = {1};
  constexpr size_t kMixed[] = {1, 9, 2, 17, 3, 64, 5, 7, 100, 4, 6, 511};
  const Run whole = run(kWhole);
  const Run single = run(kSingle);
  const Run mixed = run(kMixed);
  ASSERT_EQ(whole.samples.size(), 4 * kHalf);
  EXPECT_TRUE(whole.samples == single.samples);
  EXPECT_TRUE(whole.samples == mixed.samples);
  EXPECT_EQ(whole.state, single.state);
  EXPECT_EQ(whole.state, mixed.state);
  EXPECT_EQ(whole.irq_status, single.irq_status);
  EXPECT_EQ(whole.irq_status & 0x40, 0x40) << "ramp IRQs raised";
  // The ramps that stop do so at their end limit.
  EXPECT_EQ(whole.state[4 * 4 + 1], 0xE00u << 4);
  EXPECT_EQ(whole.state[4 * 4 + 3] & 0x01, 0x01);
  EXPECT_EQ(whole.state[11 * 4 + 1], 0xFF0u << 4);
}

}  // namespace
}  // namespace gf1test
