// The title screen: ORBANDEL.PAK item 1, a 640x480 picture of the program's
// name in chrome lettering over a ringed planet in a starfield, and items 5
// and 6, the 640x25 progress strips that the title screen lays over its
// bottom rows while the selector reads a directory and during a batch add.
//
// The strip is shown with set palette, so all three pictures carry one
// palette. Progress inverts strip pixels (index v becomes 255 - v): the strip
// uses entries 0..31 only, each a pair of a shade and a text coverage, and
// entry 255 - v holds the same pixel's look in the filled part of the bar (an
// amber bar with dark text, where the empty bar is dark steel with light
// text). The title picture has the 192 entries between for itself.
#include <algorithm>
#include <cmath>

#include "tools/artwork/artwork.h"
#include "tools/artwork/quantise.h"

namespace artwork {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kScale = 2;  // the picture is drawn at twice the size and averaged down
constexpr int kStripHeight = 25;

// ---- progress strip ----------------------------------------------------

constexpr int kStripShades = 8;
constexpr int kStripCoverages = 4;

int StripIndex(int shade, int coverage) { return shade * kStripCoverages + coverage; }

void SetStripPalette(Palette& palette) {
  const Colour empty_dark{0.02, 0.03, 0.09}, empty_light{0.30, 0.38, 0.58};
  const Colour empty_text{0.80, 0.90, 1.00};
  const Colour full_dark{0.42, 0.13, 0.00}, full_light{1.00, 0.80, 0.34};
  const Colour full_text{0.14, 0.04, 0.00};
  for (int shade = 0; shade < kStripShades; ++shade) {
    const double t = shade / static_cast<double>(kStripShades - 1);
    for (int coverage = 0; coverage < kStripCoverages; ++coverage) {
      const double c = coverage / static_cast<double>(kStripCoverages - 1);
      const int index = StripIndex(shade, coverage);
      SetPaletteColour(palette, index, Mix(Mix(empty_dark, empty_light, t), empty_text, c));
      SetPaletteColour(palette, 255 - index, Mix(Mix(full_dark, full_light, t), full_text, c));
    }
  }
}

// The bar's bevel: a light top edge, a body falling from light to dark, a
// dark bottom edge, and a tick every tenth of the width.
int StripShade(int x, int y) {
  if (y == 0) return 7;
  if (y == 1) return 6;
  if (y >= kStripHeight - 1) return 0;
  if (y == kStripHeight - 2) return 1;
  const bool tick = x % 64 == 0 && y >= kStripHeight - 6;
  if (tick || x == 0) return 6;
  if (x == kWidth - 1) return 1;
  // Body shades 5 down to 2, ordered-dithered so the fall is smooth.
  constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const double level = 5.0 - 3.0 * (y - 2) / (kStripHeight - 5.0);
  const double threshold = (kBayer[y % 4][x % 4] + 0.5) / 16.0;
  return static_cast<int>(level) + (level - std::floor(level) > threshold ? 1 : 0);
}

IndexedImage Strip(Typeface& face, const char* text, const Palette& palette) {
  GreyImage cover(kWidth, kStripHeight);
  const std::u32string letters = Utf32(text);
  const double size = 15;
  const double width = face.Width(letters, size, 1.5);
  face.Draw(cover, (kWidth - width) / 2, 17, letters, size, 1.5);
  IndexedImage strip(kWidth, kStripHeight);
  strip.palette = palette;
  for (int y = 0; y < kStripHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int coverage = static_cast<int>(std::lround(cover.at(x, y) * (kStripCoverages - 1)));
      strip.at(x, y) = static_cast<uint8_t>(StripIndex(StripShade(x, y), coverage));
    }
  }
  return strip;
}

// ---- the scene -----------------------------------------------------------

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalised(Vec a) { return a * (1 / std::sqrt(Dot(a, a))); }

const Vec kLight = Normalised({-0.60, -0.42, 0.68});

Colour Over(Colour under, Colour over, double alpha) { return Mix(under, over, Clamp01(alpha)); }

Colour Space(double x, double y) {
  const Colour top{0.010, 0.010, 0.045}, bottom{0.045, 0.020, 0.110};
  Colour sky = Mix(top, bottom, y / kHeight);
  // A band of nebula from the upper right to the lower left, in two hues.
  const double warp = FractalNoise(x / 260, y / 260, 3, 71) * 2.5;
  const double density = FractalNoise(x / 150 + warp, y / 150 - warp, 5, 17);
  const double hue = FractalNoise(x / 320 + 7, y / 320, 3, 29);
  const double band = std::exp(-std::pow((x * 0.55 + y - 420) / 210, 2));
  const double glow = std::pow(Clamp01((density - 0.32) / 0.68), 1.7) * band;
  const Colour cool{0.10, 0.22, 0.55}, warm{0.50, 0.10, 0.42};
  sky = sky + Mix(cool, warm, SmoothStep(0.35, 0.65, hue)) * (glow * 0.85);
  // Fine dust in the nebula.
  const double dust = FractalNoise(x / 18, y / 18, 2, 5);
  return sky + Colour{0.5, 0.5, 0.8} * (glow * 0.10 * dust);
}

void DrawStars(RgbImage& image) {
  Scatter scatter(1995);
  for (int star = 0; star < 850; ++star) {
    const double x = scatter.Unit() * kWidth;
    const double y = scatter.Unit() * kHeight;
    const double brightness = 0.12 + 0.9 * std::pow(scatter.Unit(), 7);
    const double warmth = scatter.Unit();
    const Colour tint = Mix(Colour{0.75, 0.85, 1.0}, Colour{1.0, 0.88, 0.75}, warmth);
    const double radius = (0.45 + brightness * 0.8) * kScale;
    const bool glint = brightness > 0.62;
    const int reach = static_cast<int>(radius * 3 + (glint ? 18 * kScale : 0));
    const double cx = x * kScale, cy = y * kScale;
    for (int py = static_cast<int>(cy) - reach; py <= cy + reach; ++py) {
      for (int px = static_cast<int>(cx) - reach; px <= cx + reach; ++px) {
        if (!image.contains(px, py)) continue;
        const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
        double light = std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
        if (glint) {
          const double spike = std::exp(-std::abs(dx) / (7.0 * kScale)) *
                                   std::exp(-dy * dy / (0.5 * kScale * kScale)) +
                               std::exp(-std::abs(dy) / (7.0 * kScale)) *
                                   std::exp(-dx * dx / (0.5 * kScale * kScale));
          light += spike * 0.55;
        }
        image.at(px, py) = image.at(px, py) + tint * (light * brightness);
      }
    }
  }
}

// A banded gas giant with an atmosphere and a ring, lit from the upper left.
struct Planet {
  double cx, cy, radius;
  double tilt;         // of its axis and ring, radians
  double inclination;  // of the ring plane towards the viewer
};

Colour PlanetSurface(const Planet& planet, Vec n) {
  const double c = std::cos(planet.tilt), s = std::sin(planet.tilt);
  const Vec axis_frame{n.x * c + n.y * s, -n.x * s + n.y * c, n.z};
  const double latitude = std::asin(std::clamp(axis_frame.y, -1.0, 1.0));
  const double longitude = std::atan2(axis_frame.x, axis_frame.z);
  const double swirl = FractalNoise(longitude * 2.2 + 10, latitude * 9, 5, 41);
  const double band = latitude * 7.5 + swirl * 1.6;
  const Colour cream{0.93, 0.80, 0.60}, tan{0.80, 0.50, 0.28}, rust{0.55, 0.22, 0.14};
  const Colour slate{0.32, 0.30, 0.46};
  const double b1 = 0.5 + 0.5 * std::sin(band * 2.0);
  const double b2 = 0.5 + 0.5 * std::sin(band * 5.3 + 1.1);
  Colour surface = Mix(Mix(rust, tan, b1), Mix(cream, slate, 0.35 * b1), b2 * 0.6);
  // A storm south of the equator.
  const double storm_x = longitude - 0.45, storm_y = (latitude + 0.36) * 2.4;
  const double storm = std::exp(-(storm_x * storm_x + storm_y * storm_y) * 60);
  return Mix(surface, Colour{0.88, 0.42, 0.24}, storm * 0.8);
}

// The ring's point under a screen pixel (planet radii from the centre).
Vec RingPoint(const Planet& planet, double dx, double dy) {
  const double c = std::cos(planet.tilt), s = std::sin(planet.tilt);
  const Vec normal{-s * std::cos(planet.inclination), c * std::cos(planet.inclination),
                   std::sin(planet.inclination)};
  const double z = -(normal.x * dx + normal.y * dy) / normal.z;
  return {dx, dy, z};
}

// Colour and opacity of the ring at distance r (planet radii).
void RingLook(double r, Colour& colour, double& opacity) {
  opacity = 0;
  if (r < 1.32 || r > 2.25) return;
  const double fine = 0.5 + 0.5 * std::sin(r * 90) * std::sin(r * 37 + 0.6);
  double density = 0.55 + 0.35 * fine;
  density *= 1 - 0.85 * std::exp(-std::pow((r - 1.78) / 0.035, 2));  // the gap
  density *= SmoothStep(1.32, 1.42, r) * (1 - SmoothStep(2.12, 2.25, r));
  colour = Mix(Colour{0.85, 0.74, 0.58}, Colour{0.62, 0.55, 0.62}, SmoothStep(1.5, 2.1, r));
  opacity = density * 0.9;
}

void DrawPlanet(RgbImage& image, const Planet& planet, bool ring) {
  const double r_px = planet.radius * kScale;
  const int reach = static_cast<int>(r_px * (ring ? 2.3 : 1.4));
  const int cx = static_cast<int>(planet.cx * kScale), cy = static_cast<int>(planet.cy * kScale);
  for (int py = cy - reach; py <= cy + reach; ++py) {
    for (int px = cx - reach; px <= cx + reach; ++px) {
      if (!image.contains(px, py)) continue;
      const double dx = (px + 0.5 - planet.cx * kScale) / r_px;
      const double dy = (py + 0.5 - planet.cy * kScale) / r_px;
      const double d2 = dx * dx + dy * dy;
      Colour colour = image.at(px, py);
      const double disc_z = d2 < 1 ? std::sqrt(1 - d2) : -1e9;
      Colour ring_colour;
      double ring_opacity = 0;
      Vec ring_point;
      if (ring) {
        ring_point = RingPoint(planet, dx, dy);
        RingLook(std::sqrt(Dot(ring_point, ring_point)), ring_colour, ring_opacity);
        // The planet's shadow across the ring.
        const double along = Dot(ring_point, kLight);
        const Vec off = ring_point - kLight * along;
        const bool shadowed = along < 0 && Dot(off, off) < 1;
        ring_colour = ring_colour * (shadowed ? 0.10 : 0.95);
      }
      const bool ring_behind = ring && ring_point.z < disc_z;
      if (ring_behind) colour = Over(colour, ring_colour, ring_opacity);
      if (d2 < 1) {
        const Vec n{dx, dy, disc_z};
        const double lit = Clamp01((Dot(n, kLight) + 0.06) / 1.06);
        Colour surface = PlanetSurface(planet, n) * (0.03 + 0.97 * std::pow(lit, 0.85));
        const double rim =
            std::pow(1 - disc_z, 2.5) * (0.25 + 0.75 * Clamp01(Dot(n, kLight) + 0.4));
        surface = surface + Colour{0.30, 0.55, 1.0} * (rim * 0.75);
        // Soften the limb over a pixel.
        const double edge = SmoothStep(1.0, 1.0 - 2.0 / r_px, std::sqrt(d2));
        colour = Over(colour, surface, edge);
      } else {
        const double distance = std::sqrt(d2) - 1;
        const double facing =
            Clamp01(0.35 + 0.65 * -(dx * kLight.x + dy * kLight.y) / std::sqrt(d2) * -1);
        colour = colour + Colour{0.25, 0.45, 1.0} *
                              (std::exp(-distance * planet.radius / 9) * 0.45 * facing);
      }
      if (ring && !ring_behind) colour = Over(colour, ring_colour, ring_opacity);
      image.at(px, py) = colour;
    }
  }
}

// A small grey moon with craters.
void DrawMoon(RgbImage& image, double cx, double cy, double radius) {
  const double r_px = radius * kScale;
  for (int py = static_cast<int>((cy - radius * 1.6) * kScale); py < (cy + radius * 1.6) * kScale;
       ++py) {
    for (int px = static_cast<int>((cx - radius * 1.6) * kScale); px < (cx + radius * 1.6) * kScale;
         ++px) {
      if (!image.contains(px, py)) continue;
      const double dx = (px + 0.5 - cx * kScale) / r_px, dy = (py + 0.5 - cy * kScale) / r_px;
      const double d2 = dx * dx + dy * dy;
      if (d2 >= 1) {
        const double halo = std::exp(-(std::sqrt(d2) - 1) * radius / 4) * 0.18;
        image.at(px, py) = image.at(px, py) + Colour{0.4, 0.5, 1.0} * halo;
        continue;
      }
      const Vec n{dx, dy, std::sqrt(1 - d2)};
      const double lit = Clamp01((Dot(n, kLight) + 0.04) / 1.04);
      const double ground = FractalNoise(dx * 3 + 5, dy * 3 + 5, 4, 91);
      const double craters = SmoothStep(0.55, 0.75, FractalNoise(dx * 6, dy * 6, 2, 93));
      Colour surface = Mix(Colour{0.48, 0.50, 0.62}, Colour{0.78, 0.78, 0.84}, ground);
      surface = surface * (1 - 0.35 * craters);
      const double edge = SmoothStep(1.0, 1.0 - 2.0 / r_px, std::sqrt(d2));
      image.at(px, py) = Over(image.at(px, py), surface * (0.02 + std::pow(lit, 0.9)), edge);
    }
  }
}

// ---- the name --------------------------------------------------------------

// Chrome: sky blue above a white horizon, a dark earth line, warm ground below.
Colour ChromeRamp(double s) {
  constexpr GradientStop kStops[] = {
      {0.00, {0.22, 0.40, 0.85}}, {0.30, {0.62, 0.78, 1.00}}, {0.47, {0.97, 0.99, 1.00}},
      {0.50, {0.16, 0.10, 0.14}}, {0.60, {0.42, 0.22, 0.20}}, {0.82, {0.95, 0.62, 0.32}},
      {1.00, {1.00, 0.93, 0.75}},
  };
  return Gradient(kStops, s);
}

struct LetteringLook {
  Colour glow;
  double glow_strength;
  double outline_px;  // at the drawing scale
  bool chrome;
  Colour top, bottom;  // fill when not chrome
};

// Lays a line of lettering (its coverage at the drawing scale) over the image:
// a coloured glow, a drop shadow, a dark outline and the shaded letters.
void Letter(RgbImage& image, const GreyImage& cover, double top, double bottom,
            const LetteringLook& look) {
  const GreyImage glow = Blur(cover, 9, 3);
  const GreyImage spread = Blur(cover, static_cast<int>(look.outline_px), 2);
  const GreyImage height = Blur(cover, 3, 2);
  const int shadow_dx = 5, shadow_dy = 7;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Colour c = image.at(x, y) + look.glow * (glow.at(x, y) * look.glow_strength);
      const int sx = x - shadow_dx, sy = y - shadow_dy;
      if (spread.contains(sx, sy)) {
        c = c * (1 - 0.75 * SmoothStep(0.02, 0.3, spread.at(sx, sy)));
      }
      c = Over(c, Colour{0.02, 0.02, 0.07}, SmoothStep(0.02, 0.3, spread.at(x, y)));
      const double m = cover.at(x, y);
      if (m > 0) {
        const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, image.width - 1);
        const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, image.height - 1);
        const Vec n = Normalised({-(height.at(x1, y) - height.at(x0, y)) * 3.0,
                                  -(height.at(x, y1) - height.at(x, y0)) * 3.0, 1.0});
        const double s = (y - top) / (bottom - top);
        Colour fill = look.chrome ? ChromeRamp(s + n.y * 0.45) : Mix(look.top, look.bottom, s);
        const Vec half = Normalised({kLight.x, kLight.y, kLight.z + 1});
        const double specular = std::pow(std::max(0.0, Dot(n, half)), 24);
        const double bevel = (Dot(n, kLight) - kLight.z) * 0.9;
        fill = fill * (1 + bevel) + Colour{1, 1, 1} * (specular * 0.5);
        c = Over(c, fill, m);
      }
      image.at(x, y) = c;
    }
  }
}

void DrawText(RgbImage& image, Typeface& face, const char* text, double size, double tracking,
              double centre_x, double baseline, Colour colour) {
  GreyImage cover(image.width, image.height);
  const std::u32string letters = Utf32(text);
  const double width = face.Width(letters, size * kScale, tracking * kScale);
  face.Draw(cover, centre_x * kScale - width / 2, baseline * kScale, letters, size * kScale,
            tracking * kScale);
  for (std::size_t i = 0; i < cover.pixels.size(); ++i) {
    image.pixels[i] = Over(image.pixels[i], colour, cover.pixels[i]);
  }
}

RgbImage TitleScene(Fonts& fonts) {
  RgbImage image(kWidth * kScale, kHeight * kScale);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.at(x, y) = Space((x + 0.5) / kScale, (y + 0.5) / kScale);
    }
  }
  DrawStars(image);
  DrawPlanet(image, {478, 352, 138, -0.30, 0.30}, true);
  DrawMoon(image, 104, 322, 25);

  // ORBANDEL in chrome, PLAYER beneath it in blue light.
  {
    const std::u32string name = U"ORBANDEL";
    Typeface& face = fonts.play_bold;
    const double embolden = 5.0 * kScale, tracking = 3 * kScale;
    // As large as fits 570 pixels.
    const double trial = 80 * kScale;
    const double size = trial * 570 * kScale / face.Width(name, trial, tracking, embolden);
    const double width = face.Width(name, size, tracking, embolden);
    GreyImage cover(image.width, image.height);
    const double baseline = 150 * kScale;
    face.SetShape(1, 0.18);
    face.Draw(cover, (image.width - width) / 2 - 6 * kScale, baseline, name, size, tracking,
              embolden);
    face.SetShape(1, 0);
    const double cap = size * 0.70;
    Letter(image, cover, baseline - cap, baseline,
           {{0.35, 0.45, 1.0}, 0.55, 4.0 * kScale, true, {}, {}});
  }
  {
    const std::u32string word = U"PLAYER";
    const double size = 40 * kScale, tracking = 16 * kScale;
    const double width = fonts.play_bold.Width(word, size, tracking);
    GreyImage cover(image.width, image.height);
    const double baseline = 206 * kScale;
    fonts.play_bold.Draw(cover, image.width - 62 * kScale - width, baseline, word, size, tracking);
    Letter(image, cover, baseline - 29 * kScale, baseline,
           {{0.85, 0.25, 0.85}, 0.65, 2.5 * kScale, false, {0.80, 0.98, 1.0}, {0.20, 0.55, 1.0}});
  }
  DrawText(image, fonts.play_regular, "THE ORBANDEL TEAM PRESENTS", 12, 4.5, 320, 44,
           {0.70, 0.66, 0.92});
  DrawText(image, fonts.play_regular, "MOD  \u00b7  S3M  \u00b7  XM   for the Gravis UltraSound",
           13, 1.2, 320, 442, {0.62, 0.70, 0.90});
  return Downsample(image, kScale);
}

}  // namespace

void AddTitleItems(Artwork& art, Fonts& fonts) {
  Palette palette{};
  SetStripPalette(palette);
  QuantiseRequest request;
  for (int i = 32; i < 224; ++i) request.free_entries.push_back(i);
  for (int i = 0; i < 32; ++i) request.usable_fixed_entries.push_back(i);
  for (int i = 224; i < 256; ++i) request.usable_fixed_entries.push_back(i);
  const RgbImage scene = TitleScene(fonts);
  IndexedImage title(kWidth, kHeight);
  title.pixels = Quantise(scene, palette, request);
  title.palette = palette;
  const IndexedImage directory = Strip(fonts.play_bold, "Reading the directory", palette);
  const IndexedImage batch = Strip(fonts.play_bold, "Adding modules to the database", palette);
  art.Add("ORBANDEL", 1, "01-title.gfx", GfxRaw(title, true));
  art.Add("ORBANDEL", 5, "05-strip-directory.gfx", GfxRaw(directory, true));
  art.Add("ORBANDEL", 6, "06-strip-batch.gfx", GfxRaw(batch, true));

  // The title as the screen shows it: the strip over its last rows, with
  // the progress bar at 0, 50 and 100 per cent.
  for (const int percent : {0, 50, 100}) {
    IndexedImage screen = title;
    const IndexedImage& strip = percent == 100 ? batch : directory;
    for (int y = 0; y < kStripHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t v = strip.at(x, y);
        screen.at(x, kHeight - kStripHeight + y) =
            x < std::lround(percent * 6.4) ? static_cast<uint8_t>(255 - v) : v;
      }
    }
    art.AddPreview("orbandel-01-title-progress-" + std::to_string(percent), ToRgb(screen));
  }
  art.AddPreview("orbandel-01-title", ToRgb(title));
}

}  // namespace artwork
