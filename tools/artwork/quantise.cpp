/*
 * Reduces an RGB picture to palette indices. Quantise counts the distinct colours, splits them
 * into as many groups as there are free entries, refines the group means, stores them in the
 * palette and then maps every pixel. Colours are handled as components from 0 to 1, but counting
 * and lookup round them to 64 levels, which keeps both tables at 64 * 64 * 64 slots. MapToPalette
 * reads the palette it is given, so the new colours must be stored before it runs.
 */
#include "tools/artwork/quantise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace artwork {

namespace {

// Colour differences weigh green most and blue least, roughly as the eye does.
constexpr std::array<double, 3> kWeights = {2.0, 4.0, 3.0};

// Left squared, since results are only compared with each other: green values 0.1 apart give 4 *
// 0.01 = 0.04.
double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  double sum = 0;
  for (int c = 0; c < 3; ++c) sum += kWeights[c] * (a[c] - b[c]) * (a[c] - b[c]);
  return sum;
}

// Clamping keeps each level within 0..63, and so the table keys within bounds.
std::array<double, 3> Components(Colour c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }

// The picture's distinct colours at DAC precision, with how often each occurs.
struct Sample {
  std::array<double, 3> colour;
  double weight;
};

std::vector<Sample> Histogram(const RgbImage& picture) {
  std::vector<double> count(1 << 18, 0.0);
  for (const Colour& pixel : picture.pixels) {
    const auto c = Components(pixel);
    int key = 0;
    // Packs three 6-bit levels, red highest: (1, 0.5, 0) gives levels 63, 32, 0 and key 63 * 4096
    // + 32 * 64 = 260096.
    for (int i = 0; i < 3; ++i) key = key * 64 + static_cast<int>(std::lround(c[i] * 63));
    count[static_cast<std::size_t>(key)] += 1;
  }
  std::vector<Sample> samples;
  for (int key = 0; key < (1 << 18); ++key) {
    if (count[static_cast<std::size_t>(key)] == 0) continue;
    samples.push_back({{(key >> 12) / 63.0, ((key >> 6) & 63) / 63.0, (key & 63) / 63.0},
                       count[static_cast<std::size_t>(key)]});
  }
  return samples;
}

// A run of neighbouring samples; together the boxes cover the whole list without overlap.
struct Box {
  std::size_t first, last;  // samples[first, last)
  double error;             // weighted squared distance to the box's mean
  int axis;                 // the axis of largest spread
};

// Takes the mean first, then the spread around it on each axis. The range must not be empty, as
// its weight is the divisor. Two single pixels with green 0 and 1 have mean 0.5 and spread 4 *
// 0.25 * 2 = 2.
Box MakeBox(const std::vector<Sample>& samples, std::size_t first, std::size_t last) {
  std::array<double, 3> mean{};
  double weight = 0;
  for (std::size_t i = first; i < last; ++i) {
    for (int c = 0; c < 3; ++c) mean[c] += samples[i].colour[c] * samples[i].weight;
    weight += samples[i].weight;
  }
  for (double& m : mean) m /= weight;
  std::array<double, 3> spread{};
  for (std::size_t i = first; i < last; ++i) {
    for (int c = 0; c < 3; ++c) {
      const double d = samples[i].colour[c] - mean[c];
      spread[c] += kWeights[c] * d * d * samples[i].weight;
    }
  }
  const int axis =
      static_cast<int>(std::max_element(spread.begin(), spread.end()) - spread.begin());
  return {first, last, spread[0] + spread[1] + spread[2], axis};
}

std::vector<std::array<double, 3>> MedianCut(std::vector<Sample>& samples, std::size_t count) {
  std::vector<Box> boxes = {MakeBox(samples, 0, samples.size())};
  while (boxes.size() < count) {
    // Picks the box with the largest total error, so a common, varied group is split before a rare
    // one.
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.error < b.error; });
    // If the worst box cannot be split, the work ends with fewer than count boxes.
    if (widest->last - widest->first < 2 || widest->error <= 0) break;
    const Box box = *widest;
    const int axis = box.axis;
    // Sorts inside this box only, so the index ranges of the other boxes stay valid. Stability
    // keeps ties in a fixed order and the result repeatable.
    std::stable_sort(samples.begin() + static_cast<std::ptrdiff_t>(box.first),
                     samples.begin() + static_cast<std::ptrdiff_t>(box.last),
                     [axis](const Sample& a, const Sample& b) {
                       return a.colour[static_cast<std::size_t>(axis)] <
                              b.colour[static_cast<std::size_t>(axis)];
                     });
    double total = 0;
    for (std::size_t i = box.first; i < box.last; ++i) total += samples[i].weight;
    double running = 0;
    // Cuts where half the pixels are reached, leaving at least one sample on each side. Weights 5,
    // 1, 1, 1 split after the first; weights 1, 1, 6 never reach half before the last sample, so
    // the cut falls just ahead of it.
    std::size_t split = box.first + 1;
    for (std::size_t i = box.first; i < box.last - 1; ++i) {
      running += samples[i].weight;
      split = i + 1;
      if (running >= total / 2) break;
    }
    *widest = MakeBox(samples, box.first, split);
    // Pushed only after *widest is replaced, because growing the vector can invalidate that
    // iterator.
    boxes.push_back(MakeBox(samples, split, box.last));
  }
  std::vector<std::array<double, 3>> centres;
  for (const Box& box : boxes) {
    std::array<double, 3> mean{};
    double weight = 0;
    for (std::size_t i = box.first; i < box.last; ++i) {
      for (int c = 0; c < 3; ++c) mean[c] += samples[i].colour[c] * samples[i].weight;
      weight += samples[i].weight;
    }
    for (double& m : mean) m /= weight;
    centres.push_back(mean);
  }
  return centres;
}

// Each round assigns every colour to its nearest centre, then moves the centres to the weighted
// means of what they drew.
void Refine(const std::vector<Sample>& samples, std::vector<std::array<double, 3>>& centres,
            const std::vector<std::array<double, 3>>& fixed, int iterations) {
  for (int iteration = 0; iteration < iterations; ++iteration) {
    // Three colour sums and, in the fourth place, their total weight.
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Sample& sample : samples) {
      double best = 1e30;
      std::size_t best_centre = centres.size();
      for (std::size_t i = 0; i < centres.size(); ++i) {
        const double d = Distance(sample.colour, centres[i]);
        if (d < best) best = d, best_centre = i;
      }
      // A colour that a fixed entry already shows well pulls no free entry.
      bool fixed_closer = false;
      for (const auto& f : fixed) fixed_closer = fixed_closer || Distance(sample.colour, f) < best;
      if (fixed_closer || best_centre == centres.size()) continue;
      for (int c = 0; c < 3; ++c) sums[best_centre][c] += sample.colour[c] * sample.weight;
      sums[best_centre][3] += sample.weight;
    }
    for (std::size_t i = 0; i < centres.size(); ++i) {
      // A centre that drew nothing stays where it is, which also avoids dividing by zero.
      if (sums[i][3] <= 0) continue;
      for (int c = 0; c < 3; ++c) centres[i][c] = sums[i][c] / sums[i][3];
    }
  }
}

}  // namespace

// Error diffusion over the listed entries, which must not be empty. A dither of 0 gives plain
// nearest colours, and 1 passes the whole error on.
std::vector<uint8_t> MapToPalette(const RgbImage& picture, const Palette& palette,
                                  const std::vector<int>& entries, double dither) {
  std::vector<std::array<double, 3>> colours;
  for (const int entry : entries) colours.push_back(Components(PaletteColour(palette, entry)));
  // Nearest entry per colour at DAC precision, found when first needed.
  std::vector<int16_t> nearest(1 << 18, -1);
  // Returns a position in entries, not a palette index. The distance is measured from the rounded
  // colour, so a cached answer does not depend on which pixel asked first.
  auto lookup = [&](const std::array<double, 3>& c) {
    int key = 0;
    std::array<double, 3> exact{};
    for (int i = 0; i < 3; ++i) {
      const int level = static_cast<int>(std::lround(Clamp01(c[i]) * 63));
      key = key * 64 + level;
      exact[static_cast<std::size_t>(i)] = level / 63.0;
    }
    int16_t& found = nearest[static_cast<std::size_t>(key)];
    if (found < 0) {
      double best = 1e30;
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const double d = Distance(exact, colours[i]);
        if (d < best) best = d, found = static_cast<int16_t>(i);
      }
    }
    return static_cast<std::size_t>(found);
  };

  const int w = picture.width;
  std::vector<uint8_t> out(picture.pixels.size());
  // One spare slot at each end lets the first and last pixels pass error sideways without a bounds
  // check; pixel x uses slot x + 1.
  std::vector<std::array<double, 3>> error_row(static_cast<std::size_t>(w) + 2, {0, 0, 0});
  std::vector<std::array<double, 3>> error_next(static_cast<std::size_t>(w) + 2, {0, 0, 0});
  for (int y = 0; y < picture.height; ++y) {
    // Alternate rows run in opposite directions, and dx mirrors the error shares to match, so
    // dither patterns do not drift to one side.
    const bool forward = y % 2 == 0;
    std::fill(error_next.begin(), error_next.end(), std::array<double, 3>{0, 0, 0});
    for (int step = 0; step < w; ++step) {
      const int x = forward ? step : w - 1 - step;
      const int dx = forward ? 1 : -1;
      std::array<double, 3> want = Components(picture.at(x, y));
      for (int c = 0; c < 3; ++c) want[c] += error_row[static_cast<std::size_t>(x + 1)][c];
      const std::size_t chosen = lookup(want);
      out[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(entries[chosen]);
      for (int c = 0; c < 3; ++c) {
        // Clamped so that error no colour could make up is dropped: a wanted 1.2 shown as 1.0
        // passes on 0, not 0.2.
        const double e = (Clamp01(want[c]) - colours[chosen][c]) * dither;
        // The shares 7, 3, 5 and 1 add up to 16; the largest goes to the pixel visited next.
        error_row[static_cast<std::size_t>(x + 1 + dx)][c] += e * 7 / 16;
        error_next[static_cast<std::size_t>(x + 1 - dx)][c] += e * 3 / 16;
        error_next[static_cast<std::size_t>(x + 1)][c] += e * 5 / 16;
        error_next[static_cast<std::size_t>(x + 1 + dx)][c] += e * 1 / 16;
      }
    }
    std::swap(error_row, error_next);
  }
  return out;
}

std::vector<uint8_t> Quantise(const RgbImage& picture, Palette& palette,
                              const QuantiseRequest& request) {
  std::vector<Sample> samples = Histogram(picture);
  std::vector<std::array<double, 3>> fixed;
  for (const int entry : request.usable_fixed_entries) {
    fixed.push_back(Components(PaletteColour(palette, entry)));
  }
  std::vector<std::array<double, 3>> centres = MedianCut(samples, request.free_entries.size());
  Refine(samples, centres, fixed, 6);
  // Unused entries (a picture with few colours) stay black.
  std::vector<int> entries = request.usable_fixed_entries;
  for (std::size_t i = 0; i < request.free_entries.size(); ++i) {
    const int entry = request.free_entries[i];
    const auto c = i < centres.size() ? centres[i] : std::array<double, 3>{0, 0, 0};
    SetPaletteColour(palette, entry, {c[0], c[1], c[2]});
    // Only entries with a centre take part in the mapping: with 3 colours and 16 free entries, the
    // 13 black leftovers are not offered.
    if (i < centres.size()) entries.push_back(entry);
  }
  return MapToPalette(picture, palette, entries, request.dither);
}

}  // namespace artwork
