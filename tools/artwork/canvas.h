#pragma once
// Pictures while they are made: floating-point colour and grey images, the
// 256-colour result with its 6-bit palette, and the small painting helpers the
// item generators share (mixing, blurring, seeded noise).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace artwork {

// Display colour, each component 0..1 (1 is DAC value 63).
struct Colour {
  double r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b);
Colour operator-(Colour a, Colour b);
Colour operator*(Colour a, double s);
Colour Mix(Colour a, Colour b, double t);
// Colour from DAC components 0..63.
Colour Dac(int r, int g, int b);
double Luminance(Colour c);

template <typename Pixel>
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Image() = default;
  Image(int w, int h, Pixel fill = Pixel{})
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};
using RgbImage = Image<Colour>;
// Grey levels or coverage, normally 0..1.
using GreyImage = Image<double>;

// 256 entries of red, green, blue, 6-bit values as the DAC takes them.
using Palette = std::array<std::array<uint8_t, 3>, 256>;
Colour PaletteColour(const Palette& palette, int index);
void SetPaletteColour(Palette& palette, int index, Colour c);
// Entry i is the grey i div 4: the ramp the grey-level screens load.
Palette GreyRamp();

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Palette palette{};

  IndexedImage() = default;
  IndexedImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A colour gradient: stops at rising positions, mixed linearly between them
// and held beyond the ends.
struct GradientStop {
  double at;
  Colour colour;
};
Colour Gradient(std::span<const GradientStop> stops, double at);
// Entry i takes the gradient's colour at i (stops placed on 0..255).
Palette GradientPalette(std::span<const GradientStop> stops);

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double v);
// Grey 0..1 to a byte 0..255, rounded.
uint8_t GreyByte(double v);

// Box blur of the given radius, repeated; edges clamp, or wrap for tiles.
GreyImage Blur(const GreyImage& image, int radius, int passes, bool wrap = false);
// Averages factor x factor blocks (the image sizes must divide).
RgbImage Downsample(const RgbImage& image, int factor);
GreyImage Downsample(const GreyImage& image, int factor);

// Deterministic noise from integer hashing: a value 0..1 per lattice point,
// smooth value noise between them, and sums of octaves. A period (in lattice
// cells at the first octave, 0 for none) makes the noise tile seamlessly.
double HashUnit(uint32_t x, uint32_t y, uint32_t seed);
double ValueNoise(double x, double y, uint32_t seed, int period = 0);
double FractalNoise(double x, double y, int octaves, uint32_t seed, int period = 0);

// A small seeded generator for scattering stars, dust and the like.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  uint32_t Next();
  double Unit();  // 0..1
 private:
  uint32_t state_;
};

}  // namespace artwork
