// The two authors pictures.
//
// ORBANDEL.PAK item 2, a 640x480 PCX in 256 colours: the maker's name in
// chrome above a ray-traced still life of mirror spheres on a chequered
// floor under a dusk sky, the classic picture of the time.
//
// DESIGN.PAK item 6, a 480x320 GFX: the maker's emblem, a medallion with a
// folded sound wave in gold relief. The screen letters the maker's name over
// its lower part in the old style, which brightens by the larger index, so
// the palette is one ramp from black through bronze to white and the picture
// keeps that part dark.
#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/artwork/artwork.h"
#include "tools/artwork/quantise.h"

namespace artwork {

namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, since its length is the divisor.
V3 Unit(V3 a) { return a * (1 / std::sqrt(Dot(a, a))); }

struct Sphere {
  V3 centre;
  double radius;
  Colour tint;    // multiplies what the mirror shows
  double mirror;  // share of reflection, the rest is lit colour
};

// Each centre's height equals the radius, so the spheres rest on the floor plane y = 0. A sphere
// that changes size needs both numbers changed.
const Sphere kSpheres[] = {
    {{-1.25, 1.0, 5.2}, 1.0, {0.95, 0.95, 1.00}, 0.92},
    {{1.05, 0.75, 4.4}, 0.75, {1.00, 0.82, 0.55}, 0.80},
    {{0.05, 0.45, 3.3}, 0.45, {0.60, 0.85, 1.00}, 0.85},
    {{2.50, 1.3, 7.6}, 1.3, {0.90, 0.40, 0.55}, 0.55},
    {{-2.9, 0.55, 3.8}, 0.55, {0.55, 1.00, 0.65}, 0.70},
};
// Points from the scene towards the sun. It has unit length because HitSphere and the lighting
// products rely on that.
const V3 kSun = Unit({-0.62, 0.36, 0.70});

// Directions below the horizon are held at height 0, which also keeps the fractional power from
// getting a negative base. The 180th power makes the small sun disc and the 8th its wide glow; the
// sum may pass 1, which StillLife's final curve absorbs.
Colour Sky(V3 direction) {
  const double up = std::max(0.0, direction.y);
  Colour sky = Mix(Colour{1.00, 0.55, 0.30}, Colour{0.45, 0.20, 0.55}, std::pow(up, 0.45));
  sky = Mix(sky, Colour{0.08, 0.06, 0.25}, SmoothStep(0.25, 0.9, up));
  const double sun = std::max(0.0, Dot(direction, kSun));
  return sky + Colour{1.0, 0.75, 0.45} * (std::pow(sun, 180) * 2.5 + std::pow(sun, 8) * 0.25);
}

// Solves t * t + 2 * b * t + c = 0 for the distance along a unit direction; any other length would
// give wrong roots. For a sphere of radius 1 lying 5 ahead, b = -5 and c = 24, so the discriminant
// is 1 and t = 4. Just the nearer root is tried, so a ray starting inside a sphere reports no hit.
std::optional<double> HitSphere(const Sphere& s, V3 origin, V3 direction) {
  const V3 oc = origin - s.centre;
  const double b = Dot(oc, direction), c = Dot(oc, oc) - s.radius * s.radius;
  const double discriminant = b * b - c;
  if (discriminant < 0) return std::nullopt;
  const double t = -b - std::sqrt(discriminant);
  if (t < 1e-4) return std::nullopt;
  return t;
}

bool InShadow(V3 point) {
  for (const Sphere& s : kSpheres) {
    if (HitSphere(s, point, kSun)) return true;
  }
  return false;
}

// Follows a ray to the nearest sphere or the floor and adds what is mirrored there by calling
// itself. The depth is the number of reflections still allowed, and at 0 a surface shows its own
// lit colour alone.
Colour Trace(V3 origin, V3 direction, int depth) {
  double nearest = 1e30;
  const Sphere* hit = nullptr;
  for (const Sphere& s : kSpheres) {
    if (const auto t = HitSphere(s, origin, direction); t && *t < nearest) nearest = *t, hit = &s;
  }
  // The floor is y = 0, so from a height of 1.35 a direction with y = -0.5 meets it at 2.7. Level
  // and rising rays get 1e30, which stands for no hit.
  const double floor_t = direction.y < -1e-6 ? -origin.y / direction.y : 1e30;
  if (hit == nullptr && floor_t >= 1e30) return Sky(direction);
  if (hit == nullptr || floor_t < nearest) {
    const V3 p = origin + direction * floor_t;
    // Rounding down rather than towards zero keeps the squares around the axes one unit wide. At x
    // = -0.5, z = 0.5 the sum is -1 and its remainder -1, hence the test against 0 and not against
    // 1.
    const bool dark =
        (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) % 2 != 0;
    Colour tile = dark ? Colour{0.10, 0.06, 0.16} : Colour{0.92, 0.88, 0.82};
    // The floor's normal is straight up, so kSun.y is the cosine of the sunlight: about 0.58 of
    // the tile's colour in the sun against 0.35 in shadow. The start is lifted a little off the
    // surface for the shadow ray.
    const double light = InShadow(p + V3{0, 1e-3, 0}) ? 0.35 : 0.35 + 0.65 * kSun.y;
    Colour colour = tile * light;
    if (depth > 0) {
      const V3 reflected{direction.x, -direction.y, direction.z};
      colour = Mix(colour, Trace(p + V3{0, 1e-3, 0}, reflected, depth - 1), 0.18);
    }
    // Haze towards the horizon.
    const double haze = 1 - std::exp(-floor_t / 38);
    // At a distance of 38 about 63 percent is already haze. Its colour is taken from the sky just
    // above the horizon in the same direction, so the far floor melts into the sky behind it.
    return Mix(colour, Sky({direction.x, 0.02, direction.z}), haze);
  }
  const V3 p = origin + direction * nearest;
  const V3 n = Unit(p - hit->centre);
  // A shadowed point gets 0 here, which also switches off the highlight added at the end.
  const double diffuse = InShadow(p + n * 1e-3) ? 0.0 : std::max(0.0, Dot(n, kSun));
  Colour colour = hit->tint * (0.15 + 0.85 * diffuse);
  if (depth > 0) {
    const V3 reflected = direction - n * (2 * Dot(direction, n));
    const Colour seen = Trace(p + n * 1e-3, reflected, depth - 1);
    colour = Mix(colour, Colour{seen.r * hit->tint.r, seen.g * hit->tint.g, seen.b * hit->tint.b},
                 hit->mirror);
  }
  // The highlight peaks where the normal lies halfway between the sun and the way back to the
  // viewer, which is -direction.
  const V3 half = Unit(kSun - direction);
  return colour +
         Colour{1, 1, 1} * (std::pow(std::max(0.0, Dot(n, half)), 90) * (diffuse > 0 ? 1.2 : 0));
}

RgbImage StillLife(Fonts& fonts) {
  constexpr int kW = 640, kH = 480, kSamples = 2;
  RgbImage image(kW, kH);
  const V3 eye{0, 1.35, -1.2};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Colour sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at 0.25 and 0.75 of a pixel. Both axes are divided by the height so that
          // shapes keep their proportions, and v is negated because rows count downwards.
          const double u = (x + (sx + 0.5) / kSamples - kW / 2.0) / kH;
          const double v = -(y + (sy + 0.5) / kSamples - kH / 2.0) / kH;
          // The -0.16 tilts the view slightly down towards the spheres.
          const V3 direction = Unit({u * 1.1, v * 1.1 - 0.16, 1});
          sum = sum + Trace(eye, direction, 3);
        }
      }
      // Bright spots can average above 1. The curve below takes 1 to about 0.73 and 2 to about
      // 0.93, approaching 1 without reaching a hard limit.
      const Colour c = sum * (1.0 / (kSamples * kSamples));
      // A gentle curve keeps the highlights from clipping flat.
      image.at(x, y) = {1 - std::exp(-c.r * 1.3), 1 - std::exp(-c.g * 1.3),
                        1 - std::exp(-c.b * 1.3)};
    }
  }
  // The maker's name and the credits.
  constexpr int kFine = 2;
  GreyImage cover(kW * kFine, 130 * kFine);
  const std::u32string name = U"The Orbandel Team";
  Typeface& face = fonts.play_bold;
  const double size = 54 * kFine;
  // Measuring and drawing both happen under this shape, so the centring fits the drawn name. The
  // face is shared through the caller's Fonts, so the shape must not stay on it.
  face.SetShape(1, 0.12);
  const double width = face.Width(name, size, kFine * 1.0, kFine * 2.0);
  face.Draw(cover, (cover.width - width) / 2, 82 * kFine, name, size, kFine * 1.0, kFine * 2.0);
  face.SetShape(1, 0);
  const GreyImage mask = Downsample(cover, kFine);
  // The layers go on in a fixed order: glow added, dark outline over it, metal last through the
  // sharp mask. Otherwise the outline would darken the letters.
  const GreyImage outline = Blur(mask, 2, 2);
  const GreyImage glow = Blur(mask, 7, 3);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < kW; ++x) {
      Colour c = image.at(x, y) + Colour{1.0, 0.55, 0.25} * (glow.at(x, y) * 0.5);
      c = Mix(c, Colour{0.05, 0.02, 0.08}, SmoothStep(0.02, 0.3, outline.at(x, y)));
      // Runs from 0 at row 44 to 1 at row 84. At row 64 the colour jumps from white to dark brown,
      // the hard horizon that makes the letters look like chrome.
      const double s = (y - 44.0) / 40.0;
      const Colour metal =
          s < 0.5 ? Mix(Colour{0.55, 0.70, 1.0}, Colour{1, 1, 1}, s * 2)
                  : Mix(Colour{0.35, 0.18, 0.15}, Colour{1.0, 0.80, 0.45}, (s - 0.5) * 2);
      image.at(x, y) = Mix(c, metal, mask.at(x, y));
    }
  }
  GreyImage credits(kW, 30);
  const std::u32string line = U"code  \u00b7  music  \u00b7  graphics  \u00b7  1995";
  const double line_width = fonts.play_regular.Width(line, 16, 2);
  fonts.play_regular.Draw(credits, (kW - line_width) / 2, 20, line, 16, 2);
  for (int y = 0; y < credits.height; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The 30-row strip lands on rows 96 to 125 of the picture.
      Colour& c = image.at(x, 96 + y);
      c = Mix(c, Colour{0.95, 0.90, 1.0}, credits.at(x, y));
    }
  }
  return image;
}

// ---- the emblem ------------------------------------------------------------

Palette GoldRamp() {
  // Grey levels of the emblem are used directly as indices, so brightness has to rise with the
  // index.
  constexpr GradientStop kStops[] = {{0, {0, 0, 0}},
                                     {60, {0.16, 0.07, 0.02}},
                                     {130, {0.55, 0.30, 0.06}},
                                     {190, {0.90, 0.66, 0.22}},
                                     {230, {1.0, 0.90, 0.60}},
                                     {255, {1, 1, 1}}};
  return GradientPalette(kStops);
}

// Works in two passes: a height field is built and softened, then lit by its slopes.
GreyImage Emblem() {
  constexpr int kW = 480, kH = 320;
  constexpr double kCx = 240, kCy = 122, kRadius = 112;
  GreyImage height(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double dx = x - kCx, dy = y - kCy;
      // Distance from the centre as a share of the radius: 0 in the middle, 1 at the edge.
      const double r = std::sqrt(dx * dx + dy * dy) / kRadius;
      double h = 0;
      if (r < 1) {
        // A raised rim, grooves like a speaker cone, a low dome inside.
        const double rim = SmoothStep(0.86, 0.90, r) * (1 - SmoothStep(0.97, 1.0, r));
        const double grooves =
            r < 0.84 ? 0.06 * (0.5 + 0.5 * std::cos(r * 70)) * SmoothStep(0.3, 0.5, r) : 0;
        h = 0.15 + rim * 0.55 + grooves + 0.25 * (1 - r * r) * (r < 0.86 ? 1 : 0);
        // The bright fold: a sine wave folded up at its zero line stands
        // raised, the wave itself is cut in as a fine groove.
        const double u = dx / (kRadius * 0.80);
        if (std::abs(u) < 1 && r < 0.86) {
          const double envelope = std::cos(u * M_PI / 2);
          const double wave = std::sin(u * M_PI * 3) * 0.40 * envelope;
          // Rows count downwards, so the factor -1 turns the folded peaks up. In the middle the
          // ribbon lies 0.20 of the radius below the centre, about 22 pixels; at u = 1/6 it rises
          // to about 0.19 above it.
          const double folded = (0.40 * std::abs(std::sin(u * M_PI * 3)) - 0.20) * envelope * -1;
          const double taper = 1 - SmoothStep(0.80, 1.0, std::abs(u));
          const double groove = 1 - SmoothStep(0.008, 0.02, std::abs(dy / kRadius - wave));
          const double ribbon = 1 - SmoothStep(0.035, 0.065, std::abs(dy / kRadius - folded));
          h += ribbon * 0.40 * taper - groove * 0.08 * taper;
        }
      }
      height.at(x, y) = h;
    }
  }
  // Softening keeps the steep edges from lighting up as jagged steps.
  const GreyImage smooth = Blur(height, 1, 2);
  GreyImage image(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, kW - 1);
      const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, kH - 1);
      // The normal leans away from rising ground. With the factor 40, a rise of 0.025 between the
      // two neighbours tilts it by 45 degrees; at the borders the pixel itself stands in for the
      // neighbour outside.
      const V3 n = Unit({-(smooth.at(x1, y) - smooth.at(x0, y)) * 40,
                         -(smooth.at(x, y1) - smooth.at(x, y0)) * 40, 1});
      const V3 light = Unit({-0.5, -0.6, 0.65});
      const double lit = std::max(0.0, Dot(n, light));
      const double specular = std::pow(std::max(0.0, Dot(n, Unit(light + V3{0, 0, 1}))), 40);
      const double dx = x - kCx, dy = y - kCy;
      const bool on = std::sqrt(dx * dx + dy * dy) < kRadius;
      double v = on ? 0.18 + 0.55 * lit + 0.35 * specular : 0;
      // Outside the medallion: a soft halo and a thin line under the name's place.
      if (!on) {
        // The halo starts at 0.22 on the edge and falls to about 0.08 after 14 pixels.
        const double d = std::sqrt(dx * dx + dy * dy) - kRadius;
        v = 0.22 * std::exp(-d / 14);
      }
      const double line =
          std::exp(-std::pow((y - 300) / 1.2, 2)) * std::exp(-std::pow((x - kCx) / 170, 2));
      image.at(x, y) = Clamp01(std::max(v, line * 0.45));
    }
  }
  return image;
}

}  // namespace

// The style packs must already be in art, because the emblem's preview is lettered with OLDSTYLE.
void AddAuthorsItems(Artwork& art, Fonts& fonts) {
  Palette palette{};
  QuantiseRequest request;
  for (int i = 0; i < 256; ++i) request.free_entries.push_back(i);
  const RgbImage still = StillLife(fonts);
  IndexedImage picture(still.width, still.height);
  picture.pixels = Quantise(still, palette, request);
  // Copied after Quantise, since the palette is still blank before it.
  picture.palette = palette;
  art.Add("ORBANDEL", 2, "02-authors.pcx", Pcx(picture));
  art.AddPreview("orbandel-02-authors", ToRgb(picture));

  const GreyImage emblem = Emblem();
  IndexedImage medallion(emblem.width, emblem.height);
  medallion.palette = GoldRamp();
  for (std::size_t i = 0; i < emblem.pixels.size(); ++i)
    medallion.pixels[i] = GreyByte(emblem.pixels[i]);
  art.Add("DESIGN", 6, "06-emblem.gfx", GfxRaw(medallion, true));
  IndexedImage screen(800, 600);
  screen.palette = medallion.palette;
  ShowGfx(screen, GfxRaw(medallion, true), -1, -1);
  // Centred, the emblem starts at screen row 140, so this position is its row 260, between the
  // medallion's lower edge at 234 and the thin line at 300.
  DrawStyleTextCentred(screen, art, "OLDSTYLE", 600 / 2 + 100, "Brightfold Sound Lab", 1.0);
  art.AddPreview("design-06-emblem-screen", ToRgb(screen));
}

}  // namespace artwork
