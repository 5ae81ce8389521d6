// The band-limited resampler: level, timing and length of what comes through,
// what it keeps out, and a stream in pieces or at changing rates.
#include "platform/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using pc::Resampler;

constexpr double kAmplitude = 16000;

// Frames of a sine of the given frequency (the same in both channels), its
// phase 0 at frame 0.
std::vector<int16_t> Sine(double frequency_hz, uint32_t rate_hz, size_t frames) {
  std::vector<int16_t> samples;
  for (size_t frame = 0; frame < frames; ++frame) {
    const double angle = 2 * std::numbers::pi * frequency_hz * frame / rate_hz;
    const auto sample = static_cast<int16_t>(std::lround(kAmplitude * std::sin(angle)));
    samples.push_back(sample);
    samples.push_back(sample);
  }
  return samples;
}

// The whole stream through one resampler, flushed.
std::vector<int16_t> Resample(const std::vector<int16_t>& input, uint32_t input_rate_hz,
                              uint32_t output_rate_hz) {
  Resampler resampler(output_rate_hz);
  std::vector<int16_t> output;
  resampler.Process(input.data(), input.size() / 2, input_rate_hz, output);
  resampler.Flush(output);
  return output;
}

// The parts of the left channel in phase with a sine and a cosine of the
// given frequency (their phase 0 at frame 0), over frames [first, last), as
// amplitudes: a sine of amplitude A there gives {A, 0}. A Hann window keeps a
// strong tone nearby from leaking into a weak one.
struct Component {
  double sine = 0;
  double cosine = 0;
  double Amplitude() const { return std::hypot(sine, cosine); }
};

Component ComponentAt(const std::vector<int16_t>& samples, uint32_t rate_hz, double frequency_hz,
                      size_t first, size_t last) {
  Component component;
  const auto length = static_cast<double>(last - first);
  for (size_t frame = first; frame < last; ++frame) {
    const double angle = 2 * std::numbers::pi * frequency_hz * frame / rate_hz;
    const double window = 1 - std::cos(2 * std::numbers::pi * (frame - first) / length);
    component.sine += samples[frame * 2] * window * std::sin(angle);
    component.cosine += samples[frame * 2] * window * std::cos(angle);
  }
  component.sine *= 2 / length;
  component.cosine *= 2 / length;
  return component;
}

double RootMeanSquare(const std::vector<int16_t>& samples, size_t first, size_t last) {
  double sum = 0;
  for (size_t frame = first; frame < last; ++frame) sum += std::pow(samples[frame * 2], 2);
  return std::sqrt(sum / static_cast<double>(last - first));
}

struct RateCase {
  uint32_t input_rate_hz;
  uint32_t output_rate_hz;
};

// The card's rates with 14, 16, 24 and 32 voices to the usual device and file
// rates, up and down.
const RateCase kRates[] = {{44100, 48000}, {19293, 48000}, {38587, 44100},
                           {25725, 22050}, {44100, 22050}, {19293, 8000}};

// One second of a 1 kHz sine comes out as long as it went in, at its level
// (within 0.05 dB) and at its time (in phase with the input's sine).
TEST(Resampler, AOneKilohertzToneKeepsItsLevelLengthAndTime) {
  for (const RateCase& rates : kRates) {
    SCOPED_TRACE(testing::Message() << rates.input_rate_hz << " to " << rates.output_rate_hz);
    const std::vector<int16_t> output =
        Resample(Sine(1000, rates.input_rate_hz, rates.input_rate_hz), rates.input_rate_hz,
                 rates.output_rate_hz);
    ASSERT_EQ(output.size() / 2, rates.output_rate_hz);
    // Whole periods well away from the stream's ends.
    const size_t first = rates.output_rate_hz / 10;
    const size_t last = first + rates.output_rate_hz * 8 / 10;
    const Component tone = ComponentAt(output, rates.output_rate_hz, 1000, first, last);
    EXPECT_NEAR(20 * std::log10(tone.sine / kAmplitude), 0, 0.05);
    EXPECT_LT(std::abs(tone.cosine), kAmplitude * 0.01);
  }
}

// A tone above the output's Nyquist frequency would fold back to the
// frequency given; a tone near the input's Nyquist frequency would leave an
// image above it. Either is at least 60 dB down.
TEST(Resampler, WhatDoesNotBelongInTheOutputBandIsRemoved) {
  struct Case {
    RateCase rates;
    double tone_hz;
    double unwanted_hz;  // the alias or image
    bool whole_output_unwanted;
  };
  const Case cases[] = {
      {{44100, 22050}, 15000, 7050, true},   // above 11025 Hz
      {{38587, 8000}, 6000, 2000, true},     // above 4000 Hz
      {{48000, 44100}, 23000, 21100, true},  // above 22050 Hz
      {{19293, 48000}, 9000, 10293, false},  // the image of 9000 Hz about 9646.5 Hz
      {{44100, 48000}, 21000, 23100, false},
  };
  const double limit = kAmplitude * std::pow(10, -60.0 / 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tone_hz << " Hz, " << c.rates.input_rate_hz << " to "
                                    << c.rates.output_rate_hz);
    const uint32_t rate_hz = c.rates.output_rate_hz;
    const std::vector<int16_t> output =
        Resample(Sine(c.tone_hz, c.rates.input_rate_hz, c.rates.input_rate_hz),
                 c.rates.input_rate_hz, rate_hz);
    ASSERT_EQ(output.size() / 2, rate_hz);
    const size_t first = rate_hz / 10;
    const size_t last = first + rate_hz * 8 / 10;
    EXPECT_LT(ComponentAt(output, rate_hz, c.unwanted_hz, first, last).Amplitude(), limit);
    if (c.whole_output_unwanted) {
      EXPECT_LT(RootMeanSquare(output, first, last), limit);
    }
  }
}

TEST(Resampler, AStreamInPiecesComesOutAsInOnePiece) {
  for (const RateCase& rates : kRates) {
    SCOPED_TRACE(testing::Message() << rates.input_rate_hz << " to " << rates.output_rate_hz);
    const std::vector<int16_t> input = Sine(3000, rates.input_rate_hz, 5000);
    Resampler pieces(rates.output_rate_hz);
    std::vector<int16_t> output;
    for (size_t first = 0; first < 5000; first += 37) {
      pieces.Process(input.data() + first * 2, std::min<size_t>(37, 5000 - first),
                     rates.input_rate_hz, output);
    }
    pieces.Flush(output);
    EXPECT_EQ(output, Resample(input, rates.input_rate_hz, rates.output_rate_hz));
  }
}

TEST(Resampler, FramesAtTheOutputRatePassUnchangedAndAtOnce) {
  Resampler resampler(44100);
  const std::vector<int16_t> input = Sine(5000, 44100, 300);
  std::vector<int16_t> output;
  resampler.Process(input.data(), 300, 44100, output);
  EXPECT_EQ(output, input);
  resampler.Flush(output);
  EXPECT_EQ(output, input);
}

// A new input rate ends the stream at the old one: each part comes out as
// long as it lasted, at its own level, and the first rate's filter does not
// linger in the second part.
TEST(Resampler, ANewInputRateStartsANewStream) {
  Resampler resampler(48000);
  const std::vector<int16_t> first_part = Sine(1000, 44100, 8820);   // 200 ms
  const std::vector<int16_t> second_part = Sine(1000, 19293, 5789);  // 300.05 ms
  std::vector<int16_t> output;
  resampler.Process(first_part.data(), 8820, 44100, output);
  resampler.Process(second_part.data(), 5789, 19293, output);
  resampler.Flush(output);
  ASSERT_EQ(output.size() / 2, 9600u + 14403);  // 5789 x 48000 / 19293 = 14402.6
  // The second part's sine starts again at phase 0 at frame 9600.
  const Component first_tone = ComponentAt(output, 48000, 1000, 960, 8640);
  std::vector<int16_t> second_tones(output.begin() + 9600 * 2, output.end());
  const Component second_tone = ComponentAt(second_tones, 48000, 1000, 960, 13440);
  EXPECT_NEAR(first_tone.sine, kAmplitude, kAmplitude * 0.01);
  EXPECT_NEAR(second_tone.sine, kAmplitude, kAmplitude * 0.01);
}

}  // namespace
