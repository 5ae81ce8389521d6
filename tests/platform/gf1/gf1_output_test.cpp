// What the card plays: pitch at the frame rate of the active voices, the
// address engine's boundaries, interpolation, 16-bit samples, volume ramps,
// volume and pan levels, and the output stage.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "tests/platform/gf1/gf1_fixture.h"

namespace gf1test {
namespace {

class Gf1Output : public Gf1Fixture {};

// Full volume (0xFFF) is 511/512 of full scale, and one voice gets half of
// the output's range: a sample's level at full volume, hard left.
constexpr double kFullVolume = 511.0 / 512.0 / 2;

// Amplitude of a 12-bit volume as the card documents it: (256 + m) * 2^e / 2^24.
double DocumentedAmplitude(int volume_12) {
  if (volume_12 <= 0) return 0.0;
  return (256.0 + (volume_12 & 0xFF)) * std::ldexp(1.0, volume_12 >> 8) / 16777216.0;
}

void Fill(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t index = 0; index < bytes.size(); ++index)
    Poke(address + static_cast<uint32_t>(index), bytes[index]);
}

void FillWords(uint32_t address, const std::vector<int16_t>& words) {
  for (size_t index = 0; index < words.size(); ++index) {
    const auto word = static_cast<uint16_t>(words[index]);
    Poke(address + 2 * static_cast<uint32_t>(index), static_cast<uint8_t>(word));
    Poke(address + 2 * static_cast<uint32_t>(index) + 1, static_cast<uint8_t>(word >> 8));
  }
}

// Strongest frequency of a signal: Hann window, FFT, parabolic peak interpolation.
double DominantFrequency(const std::vector<double>& signal, double rate_hz) {
  const size_t size = signal.size();
  std::vector<std::complex<double>> bins(size);
  for (size_t index = 0; index < size; ++index) {
    const double window =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(index) / size);
    bins[index] = signal[index] * window;
  }
  for (size_t index = 1, reversed = 0; index < size; ++index) {
    size_t bit = size >> 1;
    for (; reversed & bit; bit >>= 1) reversed ^= bit;
    reversed ^= bit;
    if (index < reversed) std::swap(bins[index], bins[reversed]);
  }
  for (size_t length = 2; length <= size; length <<= 1) {
    const std::complex<double> turn =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (size_t first = 0; first < size; first += length) {
      std::complex<double> factor = 1.0;
      for (size_t offset = 0; offset < length / 2; ++offset) {
        const std::complex<double> even = bins[first + offset];
        const std::complex<double> odd = bins[first + offset + length / 2] * factor;
        bins[first + offset] = even + odd;
        bins[first + offset + length / 2] = even - odd;
        factor *= turn;
      }
    }
  }
  size_t peak = 1;
  for (size_t bin = 1; bin < size / 2; ++bin) {
    if (std::abs(bins[bin]) > std::abs(bins[peak])) peak = bin;
  }
  const double before = std::log(std::abs(bins[peak - 1]));
  const double at = std::log(std::abs(bins[peak]));
  const double after = std::log(std::abs(bins[peak + 1]));
  const double delta = 0.5 * (before - after) / (before - 2 * at + after);
  return (static_cast<double>(peak) + delta) * rate_hz / static_cast<double>(size);
}

class Gf1Pitch : public Gf1Fixture, public ::testing::WithParamInterface<int> {};

// A one-cycle sine of 64 samples looped at FC 0x5D0 (744/512 samples a frame).
TEST_P(Gf1Pitch, LoopedSineSoundsAtThePitchOfItsFrequencyControl) {
  const int voices = GetParam();
  StartCard(voices);
  std::vector<uint8_t> cycle(65);
  for (size_t index = 0; index < cycle.size(); ++index) {
    cycle[index] =
        static_cast<uint8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * index / 64.0)));
  }
  Fill(0x1000, cycle);
  SetUpVoice(0, {.start_20_9 = At(0x1000),
                 .end_20_9 = At(0x1040),
                 .position_20_9 = At(0x1000),
                 .frequency_control = 0x05D0,
                 .control = 0x08,
                 .pan = 7});
  AdvanceFrames(65536);

  const double frame_rate = kSlotsPerSecond / voices;
  EXPECT_EQ(sink_.rate, static_cast<uint32_t>(frame_rate));
  std::vector<double> left(sink_.frames());
  for (size_t frame = 0; frame < left.size(); ++frame) left[frame] = sink_.left(frame);
  const double expected = frame_rate * (0x05D0 >> 1) / 512.0 / 64.0;
  EXPECT_NEAR(DominantFrequency(left, frame_rate), expected, expected * 0.002);
}

INSTANTIATE_TEST_SUITE_P(ActiveVoices, Gf1Pitch, ::testing::Values(14, 32),
                         [](const auto& info) { return std::to_string(info.param) + "Voices"; });

struct BoundaryCase {
  const char* name;
  uint8_t control;
  uint8_t ramp_control;
  uint16_t frequency_control;
  uint32_t start;
  double position;
  std::vector<double> positions;  // after each frame, in samples
  bool stops;
};

class Gf1Boundaries : public Gf1Fixture, public ::testing::WithParamInterface<BoundaryCase> {};

// Start 4, end 8 (unless given); one sample a frame unless given.
TEST_P(Gf1Boundaries, PositionTraceFrameByFrame) {
  const BoundaryCase& entry = GetParam();
  StartCard(14);
  SetUpVoice(0, {.start_20_9 = At(entry.start),
                 .end_20_9 = At(8),
                 .position_20_9 = static_cast<uint32_t>(entry.position * 512),
                 .frequency_control = entry.frequency_control,
                 .control = entry.control,
                 .ramp_control = entry.ramp_control});
  for (size_t frame = 0; frame < entry.positions.size(); ++frame) {
    AdvanceFrames(1);
    EXPECT_EQ(ReadPosition() / 512.0, entry.positions[frame]) << "after frame " << frame + 1;
  }
  EXPECT_EQ(Read8(0x80) & 0x01, entry.stops ? 0x01 : 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Gf1Boundaries,
    ::testing::Values(
        BoundaryCase{"ForwardLoop", 0x08, 0x03, 0x0400, 4, 4, {5, 6, 7, 4, 5, 6, 7, 4}, false},
        BoundaryCase{
            "BidirectionalLoop", 0x18, 0x03, 0x0400, 4, 4, {5, 6, 7, 8, 7, 6, 5, 4, 5, 6}, false},
        BoundaryCase{"NoLoopStopsAtEnd", 0x00, 0x03, 0x0400, 4, 6, {7, 8, 8, 8}, true},
        BoundaryCase{"NoLoopStopsOnTheEndNotPastIt", 0x00, 0x03, 0x0600, 4, 6, {7.5, 8, 8}, true},
        BoundaryCase{"BackwardLoop", 0x48, 0x03, 0x0400, 4, 7, {6, 5, 8, 7, 6, 5, 8}, false},
        BoundaryCase{"BackwardNoLoopStopsAtStart", 0x40, 0x03, 0x0400, 4, 6, {5, 4, 4}, true},
        BoundaryCase{"RolloverPlaysOn", 0x00, 0x07, 0x0400, 4, 6, {7, 8, 9, 10}, false},
        BoundaryCase{"LoopBeatsRollover", 0x08, 0x07, 0x0400, 4, 6, {7, 4, 5}, false},
        BoundaryCase{"OvershootCarriesIntoTheLoop",
                     0x08,
                     0x03,
                     0x0600,
                     4,
                     4,
                     {5.5, 7, 4.5, 6, 7.5, 5},
                     false},
        BoundaryCase{"StopBitHoldsTheVoice", 0x02, 0x03, 0x0400, 4, 5, {5, 5}, false},
        BoundaryCase{"BackwardBelowZeroWrapsToTheTop",
                     0x48,
                     0x03,
                     0x0400,
                     0,
                     0.5,
                     {1048575.5, 1048574.5},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gf1Output, StoppedVoiceKeepsSoundingItsLastSample) {
  StartCard(14);
  Fill(0, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72});
  SetUpVoice(0, {.start_20_9 = At(4), .end_20_9 = At(8), .position_20_9 = At(6)});
  AdvanceFrames(6);
  const double expected[] = {48, 56, 64, 64, 64, 64};
  for (size_t frame = 0; frame < 6; ++frame) {
    EXPECT_NEAR(sink_.left(frame), expected[frame] * 256 * kFullVolume, 1.0) << frame;
    EXPECT_EQ(sink_.right(frame), 0) << "pan 0 is hard left";
  }
}

// Stopped voices sound one value each until what it comes from changes: a
// register of the voice, the DRAM byte it sits on, or the voices serviced.
TEST_F(Gf1Output, StoppedVoicesFollowTheirRegistersDramAndTheVoiceCount) {
  StartCard(14);
  Fill(0x200, {0x20, 0x20});
  Fill(0x300, {0x10, 0x10});
  for (uint8_t voice : {0, 1, 13}) {
    SetUpVoice(voice, {.position_20_9 = At(0x200), .control = 0x01});
  }
  auto level = [&] {
    AdvanceFrames(4);
    return std::pair<int, int>{sink_.left(sink_.frames() - 1), sink_.right(sink_.frames() - 1)};
  };
  const double one = 256 * kFullVolume;  // a sample byte of 1 at full volume
  EXPECT_NEAR(level().first, 3 * 0x20 * one, 1.5);
  Poke(0x200, 0x40);
  EXPECT_NEAR(level().first, 3 * 0x40 * one, 1.5);
  SelectVoice(1);
  Write16(0x09, 0);
  EXPECT_NEAR(level().first, 2 * 0x40 * one, 1.5);
  Write16(0x09, 0xFFF0);
  Write8(0x0C, 15);
  const auto [left, right] = level();
  EXPECT_NEAR(left, 2 * 0x40 * one, 1.5);
  EXPECT_NEAR(right, 0x40 * one, 1.0);
  SelectVoice(0);
  WriteAddress(0x0A, At(0x300));
  EXPECT_NEAR(level().first, (0x10 + 0x40) * one, 1.5);
  Write8(0x0E, 0xCC);  // 13 voices: voice 13 is no longer serviced
  EXPECT_NEAR(level().first, 0x10 * one, 1.0);
}

// The sample at the loop end is never played, but the voice interpolates
// toward it from the last sample of the loop.
TEST_F(Gf1Output, InterpolatesTowardTheByteAfterTheLoopEnd) {
  struct Case {
    uint8_t byte_after_end;
    double sample_at_one_and_a_half;
  };
  for (const Case& entry :
       {Case{0x00, 0x20}, Case{0x20, 0x30}, Case{0x60, 0x50}, Case{0xC0, 0x00}}) {
    StartCard(14);
    Fill(0x100, {0x00, 0x40, entry.byte_after_end});
    SetUpVoice(0, {.start_20_9 = At(0x100),
                   .end_20_9 = At(0x102),
                   .position_20_9 = At(0x100),
                   .frequency_control = 0x0200,
                   .control = 0x08});
    AdvanceFrames(6);
    const double expected[] = {0x00, 0x20, 0x40, entry.sample_at_one_and_a_half, 0x00, 0x20};
    for (size_t frame = 0; frame < 6; ++frame) {
      EXPECT_NEAR(sink_.left(frame), expected[frame] * 256 * kFullVolume, 1.0)
          << "frame " << frame << ", byte after end " << int{entry.byte_after_end};
    }
  }
}

TEST_F(Gf1Output, SixteenBitVoicePlaysWordsThroughTheTranslatedAddress) {
  StartCard(14);
  const std::vector<int16_t> words = {-12000, -9000, -6000, -3000, 0, 3000, 6000, 9000, -12000};
  FillWords(0x40020, words);
  // The untranslated address holds something else.
  FillWords(Translated(0x40020), {1111, 2222, 3333, 4444});
  SetUpVoice(0, {.start_20_9 = At(Translated(0x40020)),
                 .end_20_9 = At(Translated(0x40030)),
                 .position_20_9 = At(Translated(0x40020)),
                 .control = 0x0C});
  AdvanceFrames(10);
  for (size_t frame = 0; frame < 10; ++frame) {
    EXPECT_NEAR(sink_.left(frame), words[frame % 8] * kFullVolume, 1.0) << frame;
  }
  // Position reads back in the translated form.
  EXPECT_EQ(ReadPosition(), At(Translated(0x40020) + 2));
}

TEST_F(Gf1Output, SixteenBitInterpolationWrapsInsideItsBank) {
  StartCard(14);
  FillWords(0xBFFFE, {10000});
  FillWords(0x80000, {20000});
  FillWords(0xC0000, {-30000});
  SetUpVoice(0, {.position_20_9 = At(0x80000 | 0x1FFFF) | 0x100, .control = 0x05});
  AdvanceFrames(2);
  EXPECT_NEAR(sink_.left(1), 15000 * kFullVolume, 1.0);
}

struct RampCase {
  const char* name;
  uint8_t rate;
  uint8_t control;
  uint16_t from;
  uint16_t to;
  size_t frames;
};

class Gf1Ramps : public Gf1Fixture, public ::testing::WithParamInterface<RampCase> {};

// Full sweeps between 0x000 and 0xFF0 at each of the four rate ranges.
TEST_P(Gf1Ramps, FullSweepTakesTheFramesItsRateSays) {
  const RampCase& entry = GetParam();
  StartCard(14);
  SelectVoice(0);
  Write16(0x09, entry.from);
  Write8(0x07, 0x00);
  Write8(0x08, 0xFF);
  Write8(0x06, entry.rate);
  Write8(0x0D, entry.control);
  AdvanceFrames(entry.frames - 1);
  SelectVoice(0);
  EXPECT_EQ(Read8(0x8D) & 0x01, 0x00) << "still ramping one frame before";
  EXPECT_NE(Read16(0x89), entry.to);
  AdvanceFrames(1);
  EXPECT_EQ(Read8(0x8D) & 0x01, 0x01);
  EXPECT_EQ(Read16(0x89), entry.to);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Gf1Ramps,
    ::testing::Values(RampCase{"Step63EveryFrame", 0x3F, 0x00, 0x0000, 0xFF00, 65},
                      RampCase{"Step8Every8Frames", 0x48, 0x00, 0x0000, 0xFF00, 510 * 8},
                      RampCase{"Step16Every64Frames", 0x90, 0x00, 0x0000, 0xFF00, 255 * 64},
                      RampCase{"Step63Every512Frames", 0xFF, 0x00, 0x0000, 0xFF00, 65 * 512},
                      RampCase{"DownStep63EveryFrame", 0x3F, 0x40, 0xFF00, 0x0000, 65}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gf1Output, RampLoopsRestartOrTurnWithTheirOvershoot) {
  struct Case {
    uint8_t control;
    uint8_t rate;
    size_t frames;
    uint16_t volume;
    bool decreasing;
  };
  // Limits 0x100..0x200, starting at 0x100.
  constexpr Case kCases[] = {
      {0x18, 0x08, 32, 0x2000, true},   // bidirectional: turns at the end
      {0x18, 0x08, 64, 0x1000, false},  // and again at the start
      {0x08, 0x0C, 22, 0x1080, false},  // loop: back to the start plus the overshoot of 8
      {0x48, 0x0C, 22, 0x1F80, true},   // downward loop: back to the end minus the overshoot
  };
  for (const Case& entry : kCases) {
    StartCard(14);
    SelectVoice(0);
    Write16(0x09, (entry.control & 0x40) && !(entry.control & 0x10) ? 0x2000 : 0x1000);
    Write8(0x07, 0x10);
    Write8(0x08, 0x20);
    Write8(0x06, entry.rate);
    Write8(0x0D, entry.control);
    AdvanceFrames(entry.frames);
    SelectVoice(0);
    EXPECT_EQ(Read16(0x89), entry.volume)
        << "control " << int{entry.control} << " after " << entry.frames;
    EXPECT_EQ((Read8(0x8D) & 0x41) == 0x40, entry.decreasing);
  }
}

// A stopped voice on a constant stretch of samples gives the level directly.
class Gf1Levels : public Gf1Fixture {
 protected:
  std::pair<int, int> LevelAt(uint16_t volume, uint8_t pan, bool sixteen_bit = false) {
    SetUpVoice(0, {.position_20_9 = At(sixteen_bit ? Translated(0x300) : 0x200),
                   .control = static_cast<uint8_t>(sixteen_bit ? 0x05 : 0x01),
                   .volume = volume,
                   .pan = pan});
    AdvanceFrames(1);
    return {sink_.left(sink_.frames() - 1), sink_.right(sink_.frames() - 1)};
  }
};

TEST_F(Gf1Levels, VolumeRegisterGivesTheDocumentedAmplitude) {
  StartCard(14);
  FillWords(0x300, {32767, 32767});
  struct Case {
    uint16_t volume;
    double amplitude;
  };
  constexpr Case kCases[] = {{0xFFF0, 511.0 / 512}, {0xFC00, 0.875},      {0xF800, 0.75},
                             {0xF000, 0.5},         {0xE000, 0.25},       {0xC000, 0.0625},
                             {0x8000, 1.0 / 256},   {0x4000, 1.0 / 4096}, {0x0000, 0.0}};
  for (const Case& entry : kCases) {
    const auto [left, right] = LevelAt(entry.volume, 0, true);
    EXPECT_NEAR(left, 32767 * entry.amplitude / 2, 1.0) << "volume " << entry.volume;
    EXPECT_EQ(right, 0);
  }
}

TEST_F(Gf1Levels, SixteenPanPositionsFollowTheConstantPowerLaw) {
  StartCard(14);
  Fill(0x200, {0x40, 0x40});
  constexpr int kAttenuation[16] = {0,   13,  26,  41,  57,  75,  94,  116,
                                    141, 169, 203, 244, 297, 372, 500, 4095};
  const double full = 8192 * DocumentedAmplitude(0xFFF);
  for (int pan = 0; pan < 16; ++pan) {
    SCOPED_TRACE("pan " + std::to_string(pan));
    const auto [left, right] = LevelAt(0xFFF0, static_cast<uint8_t>(pan));
    EXPECT_NEAR(left, 8192 * DocumentedAmplitude(0xFFF - kAttenuation[pan]), 1.0);
    EXPECT_NEAR(right, 8192 * DocumentedAmplitude(0xFFF - kAttenuation[15 - pan]), 1.0);
    // Within half a decibel of gain^2 = (15 - pan) / 15 on the left, pan / 15 on the right.
    if (pan > 0 && pan < 15) {
      EXPECT_NEAR(20 * std::log10(left / full), 10 * std::log10((15.0 - pan) / 15), 0.55);
      EXPECT_NEAR(20 * std::log10(right / full), 10 * std::log10(pan / 15.0), 0.55);
    }
  }
  EXPECT_EQ(LevelAt(0xFFF0, 0).second, 0);
  EXPECT_EQ(LevelAt(0xFFF0, 15).first, 0);
}

TEST_F(Gf1Output, SumSaturatesInsteadOfWrappingAround) {
  struct Case {
    uint8_t sample;
    int voices;
    int left;
  };
  // A voice of 0x7F at full volume gives 16224, two of them 32448.
  constexpr Case kCases[] = {{0x7F, 1, 16224}, {0x7F, 2, 32448},  {0x7F, 3, 32767},
                             {0x7F, 4, 32767}, {0x80, 4, -32768}, {0x20, 2, 8176}};
  for (const Case& entry : kCases) {
    StartCard(14);
    Fill(0x200, {entry.sample, entry.sample});
    for (int voice = 0; voice < entry.voices; ++voice) {
      SetUpVoice(static_cast<uint8_t>(voice), {.position_20_9 = At(0x200), .control = 0x01});
    }
    AdvanceFrames(8);
    for (size_t frame = 0; frame < 8; ++frame) {
      EXPECT_NEAR(sink_.left(frame), entry.left, 1.0)
          << int{entry.sample} << " x " << entry.voices << " frame " << frame;
    }
  }
}

TEST_F(Gf1Output, HeardOnlyWhileRunningWithDacAndLineOut) {
  struct Case {
    const char* name;
    uint8_t mix_control;
    uint8_t reset;
    bool audible;
  };
  constexpr Case kCases[] = {{"running", 0x09, 0x07, true},
                             {"line out off", 0x0B, 0x07, false},
                             {"DAC off", 0x09, 0x05, false},
                             {"held in reset", 0x09, 0x00, false}};
  for (const Case& entry : kCases) {
    StartCard(14);
    Fill(0x200, {0x40, 0x40});
    SetUpVoice(0, {.position_20_9 = At(0x200), .control = 0x01, .pan = 7});
    PortOut8(kMixControl, entry.mix_control);
    Write8(0x4C, entry.reset);
    AdvanceFrames(4);
    EXPECT_EQ(sink_.left(3) != 0 && sink_.right(3) != 0, entry.audible) << entry.name;
  }
}

// A voice that plays on while the output is off leaves nothing behind for
// the frames after it is on again.
TEST_F(Gf1Output, NothingCarriesOverFromFramesNotHeard) {
  StartCard(14);
  Fill(0x200, std::vector<uint8_t>(0x41, 0x40));
  SetUpVoice(0, {.start_20_9 = At(0x200),
                 .end_20_9 = At(0x240),
                 .position_20_9 = At(0x200),
                 .control = 0x08});
  for (uint8_t mix_control : {uint8_t{0x0B}, uint8_t{0x09}}) {
    PortOut8(kMixControl, mix_control);
    AdvanceFrames(300);
  }
  for (size_t frame = 300; frame < 600; ++frame) {
    ASSERT_NEAR(sink_.left(frame), 0x40 * 256 * kFullVolume, 1.0) << frame;
  }
}

TEST_F(Gf1Output, ActiveVoicesSetTheOutputRate) {
  struct Case {
    uint8_t active_voices_register;
    uint32_t rate_hz;
  };
  // A GF1 takes fewer than 14 voices too; one voice runs as three.
  constexpr Case kCases[] = {{0xCD, 44100}, {0xCF, 38587}, {0xD3, 30870},
                             {0xDF, 19293}, {0xC9, 61740}, {0xC0, 205800}};
  for (const Case& entry : kCases) {
    StartCard(14);
    Write8(0x0E, entry.active_voices_register);
    const size_t before = sink_.frames();
    machine_.AdvanceBy(pc::kNanosecondsPerSecond);
    EXPECT_EQ(sink_.rate, entry.rate_hz);
    EXPECT_NEAR(static_cast<double>(sink_.frames() - before), entry.rate_hz, 1.0);
  }
}

// The card renders whatever stretch of frames time has moved on by, in one
// piece or a few frames at a time: the output, the positions and the IRQs
// must not depend on it. Voices in every mode, with boundaries falling
// anywhere inside the stretches.
TEST_F(Gf1Output, OutputDoesNotDependOnHowTimeIsSliced) {
  struct Case {
    VoiceSetup setup;
    uint8_t ramp_rate = 0;
    uint8_t ramp_start = 0;
    uint8_t ramp_end = 0;
  };
  // clang-format off
  const Case kCases[] = {
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1010), .frequency_control = 0x0E34,
        .control = 0x08, .pan = 3}},
      {{.start_20_9 = At(0x1100), .end_20_9 = At(0x1180), .position_20_9 = At(0x1120), .frequency_control = 0x2A00,
        .control = 0x18, .pan = 12}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1300), .frequency_control = 0x0802,
        .control = 0x40, .pan = 7}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1200), .position_20_9 = At(0x1000), .frequency_control = 0x0C00,
        .control = 0x20, .pan = 15}},
      {{.start_20_9 = At(Translated(0x2000)), .end_20_9 = At(Translated(0x2800)),
        .position_20_9 = At(Translated(0x2100)), .frequency_control = 0x0A66, .control = 0x0C, .pan = 5}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1000), .frequency_control = 0x0400,
        .control = 0x28, .ramp_control = 0x38, .volume = 0x8000, .pan = 9},
       0x05, 0x10, 0xE0},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1200), .frequency_control = 0x0600,
        .control = 0x08, .ramp_control = 0x60, .volume = 0xFF00, .pan = 1},
       0x4F, 0x30, 0xF0},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1100), .position_20_9 = At(0x10F0), .frequency_control = 0x0400,
        .control = 0x00, .ramp_control = 0x07, .pan = 11}},
      {{.start_20_9 = 0, .end_20_9 = At(0x1000), .position_20_9 = At(0x10), .frequency_control = 0x0700,
        .control = 0x48, .pan = 6}},
      {{.position_20_9 = At(0x1001) + 0x100, .control = 0x01, .volume = 0xC000, .pan = 8}},
      // Backward loops from the last byte of DRAM, whose next sample is at
      // address 0, and from the last word of a 16-bit bank, whose next is the
      // bank's first.
      {{.start_20_9 = At(0xFFF80), .end_20_9 = At(0xFFFFF) + 0x1E0, .position_20_9 = At(0xFFFFF) + 0x100,
        .frequency_control = 0x0500, .control = 0x48, .pan = 2}},
      {{.start_20_9 = At(0x1FF80), .end_20_9 = At(0x1FFFF) + 0x1E0, .position_20_9 = At(0x1FFFF) + 0x100,
        .frequency_control = 0x0500, .control = 0x4C, .pan = 13}},
      // 16-bit voices under a sample a frame, forward with a ramp and backward
      // from the top of a bank.
      {{.start_20_9 = At(Translated(0x2000)), .end_20_9 = At(Translated(0x2400)),
        .position_20_9 = At(Translated(0x2010)) + 0x40, .frequency_control = 0x0366, .control = 0x0C,
        .ramp_control = 0x18, .volume = 0x9000, .pan = 10},
       0x03, 0x60, 0xE0},
      {{.start_20_9 = At(0x1FF80), .end_20_9 = At(0x1FFFF) + 0x1E0, .position_20_9 = At(0x1FFFF) + 0x80,
        .frequency_control = 0x0300, .control = 0x4C, .pan = 4}},
      // The widest steps whose four frames still fit in 16 bytes (8-bit) or
      // 8 words (16-bit), up and down, from the fraction that reaches furthest.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x2700), .position_20_9 = At(0x1003) + 0x1FF,
        .frequency_control = 0x12AA, .control = 0x08, .volume = 0x8000, .pan = 4}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x2700), .position_20_9 = At(0x2600) + 0x1FF,
        .frequency_control = 0x12AA, .control = 0x48, .volume = 0x8000, .pan = 11}},
      {{.start_20_9 = At(Translated(0x2000)), .end_20_9 = At(Translated(0x2800)),
        .position_20_9 = At(Translated(0x2002)) + 0x1FF, .frequency_control = 0x0800, .control = 0x0C,
        .volume = 0x8000, .pan = 6}},
      {{.start_20_9 = At(Translated(0x2000)), .end_20_9 = At(Translated(0x2800)),
        .position_20_9 = At(Translated(0x27E0)) + 0x1FF, .frequency_control = 0x0800, .control = 0x4C,
        .volume = 0x8000, .pan = 9}},
      // The widest 8-bit steps whose eight frames fit in 16 bytes, up and
      // down from the fraction that reaches furthest, and the step after.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x2700), .position_20_9 = At(0x1005) + 0x1FF,
        .frequency_control = 0x0800, .control = 0x08, .volume = 0x8000, .pan = 5}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x2700), .position_20_9 = At(0x2601) + 0x1FF,
        .frequency_control = 0x0800, .control = 0x48, .volume = 0x8000, .pan = 10}},
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x2700), .position_20_9 = At(0x1007) + 0x1FF,
        .frequency_control = 0x0802, .control = 0x08, .volume = 0x8000, .pan = 7}},
      // Voice 0 at no volume: it adds nothing but moves all the same.
      {{.start_20_9 = At(0x1000), .end_20_9 = At(0x1400), .position_20_9 = At(0x1010), .frequency_control = 0x0E34,
        .control = 0x08, .volume = 0, .pan = 3}},
  };
  // clang-format on
  auto fill = [](uint32_t first, uint32_t end) {
    for (uint32_t address = first; address < end; ++address) {
      Poke(address, static_cast<uint8_t>(std::lround(100 * std::sin(address * 0.11 + 1))));
    }
  };
  fill(0, 0x10);
  fill(0x1000, 0x2800);
  fill(0x3FF00, 0x40000);
  fill(0xFFF80, 0x100000);
  struct Run {
    std::vector<int16_t> samples;
    std::vector<uint32_t> positions;
    uint8_t irq_status = 0;
  };
  constexpr size_t kFrames = 4000;
  auto run = [&](bool sliced) {
    StartCard(static_cast<int>(std::size(kCases)));
    for (size_t voice = 0; voice < std::size(kCases); ++voice) {
      SelectVoice(static_cast<uint8_t>(voice));
      Write8(0x06, kCases[voice].ramp_rate);
      Write8(0x07, kCases[voice].ramp_start);
      Write8(0x08, kCases[voice].ramp_end);
      SetUpVoice(static_cast<uint8_t>(voice), kCases[voice].setup);
    }
    sink_.samples.clear();
    if (sliced) {
      // Fewer than eight frames at a time: the mixer takes them one by one.
      constexpr size_t kSlices[] = {1, 2, 3, 5, 7, 4, 6};
      for (size_t done = 0, index = 0; done < kFrames; ++index) {
        const size_t frames = std::min(kSlices[index % std::size(kSlices)], kFrames - done);
        AdvanceFrames(frames);
        done += frames;
      }
    } else {
      AdvanceFrames(kFrames);
    }
    Run result{sink_.samples, {}, PortIn8(kIrqStatus)};
    for (size_t voice = 0; voice < std::size(kCases); ++voice) {
      SelectVoice(static_cast<uint8_t>(voice));
      result.positions.push_back(ReadPosition());
    }
    return result;
  };
  const Run whole = run(false);
  const Run sliced = run(true);
  ASSERT_EQ(whole.samples.size(), 2 * kFrames);
  EXPECT_TRUE(whole.samples == sliced.samples);
  EXPECT_EQ(whole.positions, sliced.positions);
  EXPECT_EQ(whole.irq_status, sliced.irq_status);
  EXPECT_EQ(whole.irq_status & 0x20, 0x20) << "voice 3 stopped at its end with its IRQ enabled";
  // A forward loop wraps by its length: 0x0E34 steps 0x71A / 512 samples a frame.
  const uint32_t loop = At(0x400);
  EXPECT_EQ(whole.positions[0], At(0x1000) + (At(0x10) + kFrames * 0x71Au) % loop);
  EXPECT_EQ(whole.positions.back(), whole.positions[0]) << "the last voice, at no volume";
}

}  // namespace
}  // namespace gf1test
