/*
 * Does the arithmetic for pictures held as floating-point pixels and turns results into 6-bit
 * palette entries or bytes. GradientPalette samples Gradient at 256 positions and stores each
 * colour through SetPaletteColour, while FractalNoise sums layers of ValueNoise, which blends
 * HashUnit's values at lattice points. These functions keep nothing between calls, so equal
 * arguments give equal results. Scatter does carry state, so its numbers depend on the order of
 * calls.
 */
#include "tools/artwork/canvas.h"

#include <algorithm>
#include <cmath>

namespace artwork {

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Colour Mix(Colour a, Colour b, double t) { return a + (b - a) * t; }
Colour Dac(int r, int g, int b) { return {r / 63.0, g / 63.0, b / 63.0}; }
double Luminance(Colour c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

Colour PaletteColour(const Palette& palette, int index) {
  const auto& entry = palette[static_cast<std::size_t>(index)];
  return Dac(entry[0], entry[1], entry[2]);
}

void SetPaletteColour(Palette& palette, int index, Colour c) {
  // Clamping comes before rounding so the result stays in 0..63 and fits the byte; 0.5 gives 31.5,
  // stored as 32.
  auto component = [](double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 63)); };
  palette[static_cast<std::size_t>(index)] = {component(c.r), component(c.g), component(c.b)};
}

Palette GreyRamp() {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    const auto grey = static_cast<uint8_t>(i / 4);
    palette[static_cast<std::size_t>(i)] = {grey, grey, grey};
  }
  return palette;
}

Colour Gradient(std::span<const GradientStop> stops, double at) {
  // The stops must not be empty, since front() needs an element.
  if (at <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (at <= stops[i].at) {
      // Here the position lies beyond the previous stop, so the divisor is above zero even if two
      // stops coincide. Between stops at 40 and 90, position 65 gives 0.5.
      const double t = (at - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].colour, stops[i].colour, t);
    }
  }
  return stops.back().colour;
}

Palette GradientPalette(std::span<const GradientStop> stops) {
  Palette palette{};
  for (int i = 0; i < 256; ++i) SetPaletteColour(palette, i, Gradient(stops, i));
  return palette;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

double SmoothStep(double edge0, double edge1, double v) {
  // The edges must differ, or this divides by zero; edge0 above edge1 gives a falling step.
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

uint8_t GreyByte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

namespace {

// One pass of a box blur along rows (the image is transposed between passes).
GreyImage BlurRowsTransposed(const GreyImage& image, int radius, bool wrap) {
  GreyImage out(image.height, image.width);
  const int w = image.width;
  const double scale = 1.0 / (2 * radius + 1);
  for (int y = 0; y < image.height; ++y) {
    auto sample = [&](int x) {
      // The second modulo brings negative positions into range: with width 8, -1 becomes 7.
      if (wrap) return image.at(((x % w) + w) % w, y);
      return image.at(std::clamp(x, 0, w - 1), y);
    };
    double sum = 0;
    for (int x = -radius; x <= radius; ++x) sum += sample(x);
    for (int x = 0; x < w; ++x) {
      out.at(y, x) = sum * scale;
      // Slides the window by one pixel, so the cost per pixel doesn't grow with the radius. With
      // radius 1, moving on from x = 0 adds sample 2 and drops sample -1.
      sum += sample(x + radius + 1) - sample(x - radius);
    }
  }
  return out;
}

}  // namespace

GreyImage Blur(const GreyImage& image, int radius, int passes, bool wrap) {
  GreyImage result = image;
  if (radius <= 0) return result;
  for (int pass = 0; pass < passes; ++pass) {
    // The first call blurs rows and transposes; the second blurs the former columns and turns the
    // picture back.
    result = BlurRowsTransposed(BlurRowsTransposed(result, radius, wrap), radius, wrap);
  }
  return result;
}

RgbImage Downsample(const RgbImage& image, int factor) {
  // Integer division drops leftover pixels: width 10 with factor 4 gives 2, and the last two
  // columns go unread.
  RgbImage out(image.width / factor, image.height / factor);
  const double scale = 1.0 / (factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      Colour sum;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum = sum + image.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

GreyImage Downsample(const GreyImage& image, int factor) {
  GreyImage out(image.width / factor, image.height / factor);
  const double scale = 1.0 / (factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += image.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

double HashUnit(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // Keeps the top 24 bits and divides by 2 to the 24th, so the result stays below 1.
  return (h >> 8) / 16777216.0;
}

double ValueNoise(double x, double y, uint32_t seed, int period) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const double tx = x - fx;
  const double ty = y - fy;
  auto lattice = [&](long long ix, long long iy) {
    if (period > 0) {
      ix = ((ix % period) + period) % period;
      iy = ((iy % period) + period) % period;
    }
    return HashUnit(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), seed);
  };
  const auto ix = static_cast<long long>(fx);
  const auto iy = static_cast<long long>(fy);
  // These weights flatten out at lattice points, so neighbouring cells join without a crease.
  const double sx = tx * tx * (3 - 2 * tx);
  const double sy = ty * ty * (3 - 2 * ty);
  const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
  const double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

double FractalNoise(double x, double y, int octaves, uint32_t seed, int period) {
  double sum = 0;
  double weight = 0;
  double amplitude = 1;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += ValueNoise(x, y, seed + static_cast<uint32_t>(octave) * 101u, period) * amplitude;
    weight += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
    // Doubles along with the coordinates, so each octave repeats over the same distance; 0 stays
    // 0.
    period *= 2;
  }
  // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the range of a single layer.
  // At least one octave is needed, or this is 0 / 0.
  return sum / weight;
}

// A zero state would stay zero for good, which is why the constructor replaces seed 0 with 1.
uint32_t Scatter::Next() {
  // xorshift32: fixed sequence for a seed on every machine.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

double Scatter::Unit() { return (Next() >> 8) / 16777216.0; }

}  // namespace artwork
