// The two lettering styles: OLDSTYLE.PAK and NEWSTYLE.PAK, where item c + 1 is
// the glyph picture of character code c (a GFX header without a palette, then
// brightness levels that the lettering lays over the screen by their maximum).
//
// The old style is the large lettering of the message pages, the survey and
// the deck: Play Bold with a chrome shading (a bright sky above a dark
// horizon line, a lighter ground below), bevelled edges and a faint glow.
// The new style is the small print of the help and instrument pages: hinted
// DejaVu Sans Condensed Bold, flat, at two thirds of full brightness because
// the screens show it with a factor of 1.5.
#include <algorithm>
#include <cmath>

#include "platform/dos/cp437.h"
#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

struct StyleShape {
  const char* pack;
  Typeface* face;
  double size;      // em in pixels
  int height;       // every glyph picture's height
  int baseline;     // row of the baseline in the picture
  double tracking;  // extra pixels of advance
};

// The characters that get a glyph: printable ASCII and the letters and signs
// of the upper half, but not its box-drawing and block characters.
bool WantsGlyph(int code) {
  if (code < 0x20 || code == 0x7F || code == 0xFF) return false;
  return code < 0xB0 || code > 0xDF;
}

char32_t Unicode(int code) {
  return code < 0x80 ? static_cast<char32_t>(code) : pc::Cp437ToUnicode(static_cast<uint8_t>(code));
}

// Chrome brightness down the letter: t is 0 at the capital's top, 1 at the baseline.
double ChromeShade(double t) {
  if (t < 0.50) return 1.0 - 0.18 * t / 0.50;
  if (t < 0.58) return 0.82 - 0.34 * (t - 0.50) / 0.08;
  return 0.48 + 0.42 * std::min(1.0, (t - 0.58) / 0.42);
}

constexpr int kOldOversample = 4;

// One old-style glyph, drawn four times larger and averaged down.
GreyImage OldGlyph(Typeface& face, char32_t code, const StyleShape& shape, int width) {
  const int k = kOldOversample;
  const GlyphCoverage glyph = face.Glyph(code, shape.size * k);
  GreyImage cover(width * k, shape.height * k);
  const int origin_x = 1 * k + glyph.left;
  const int origin_y = shape.baseline * k - glyph.top;
  for (int y = 0; y < glyph.coverage.height; ++y) {
    for (int x = 0; x < glyph.coverage.width; ++x) {
      if (cover.contains(origin_x + x, origin_y + y)) {
        cover.at(origin_x + x, origin_y + y) = glyph.coverage.at(x, y);
      }
    }
  }
  const GreyImage height = Blur(cover, k, 2);
  const GreyImage glow = Blur(cover, k, 3);
  const double cap_top = shape.baseline - face.Ascender(shape.size) * 0.74;
  GreyImage shaded(cover.width, cover.height);
  for (int y = 0; y < cover.height; ++y) {
    for (int x = 0; x < cover.width; ++x) {
      const double c = cover.at(x, y);
      const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, cover.width - 1);
      const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, cover.height - 1);
      // Light from the upper left: edges facing it brighten, the others darken.
      const double dx = height.at(x1, y) - height.at(x0, y);
      const double dy = height.at(x, y1) - height.at(x, y0);
      const double bevel = std::clamp((dx + dy) * 2.2, -0.45, 0.45);
      const double t = (y / static_cast<double>(k) - cap_top) / (shape.baseline - cap_top);
      const double body = Clamp01(ChromeShade(std::clamp(t, 0.0, 1.2)) + bevel);
      shaded.at(x, y) = std::max(c * body, glow.at(x, y) * 0.32);
    }
  }
  return Downsample(shaded, k);
}

GreyImage NewGlyph(Typeface& face, char32_t code, const StyleShape& shape, int width) {
  const GlyphCoverage glyph = face.Glyph(code, shape.size, 0, true);
  GreyImage image(width, shape.height);
  for (int y = 0; y < glyph.coverage.height; ++y) {
    for (int x = 0; x < glyph.coverage.width; ++x) {
      const int ix = 1 + glyph.left + x;
      const int iy = shape.baseline - glyph.top + y;
      if (!image.contains(ix, iy)) continue;
      const double fall = 1.0 - 0.18 * iy / shape.height;
      image.at(ix, iy) = glyph.coverage.at(x, y) * fall * (170.0 / 255.0);
    }
  }
  return image;
}

void AddStyle(Artwork& art, const StyleShape& shape, bool old_style) {
  for (int code = 0; code < 256; ++code) {
    const char32_t unicode = Unicode(code);
    if (!WantsGlyph(code) || (code != ' ' && !shape.face->HasCharacter(unicode))) {
      art.AddAbsent(shape.pack, code + 1);
      continue;
    }
    // A space is drawn as blank with the width of "j"; its own glyph is
    // what the width measurement counts, so it gets that width too.
    const char32_t measured = code == ' ' ? U'j' : unicode;
    const double advance = shape.face->Advance(measured, shape.size, !old_style) + shape.tracking;
    const int width = std::max(3, static_cast<int>(std::lround(advance)) + 2);
    GreyImage glyph(width, shape.height);
    if (code != ' ') {
      glyph = old_style ? OldGlyph(*shape.face, unicode, shape, width)
                        : NewGlyph(*shape.face, unicode, shape, width);
    }
    IndexedImage picture(width, shape.height);
    for (std::size_t i = 0; i < glyph.pixels.size(); ++i)
      picture.pixels[i] = GreyByte(glyph.pixels[i]);
    char file[32];
    std::snprintf(file, sizeof file, "%03d.gfx", code + 1);
    art.Add(shape.pack, code + 1, file, GfxRaw(picture, false));
  }
}

}  // namespace

void AddStylePacks(Artwork& art, Fonts& fonts) {
  AddStyle(art, {"OLDSTYLE", &fonts.play_bold, 21.0, 28, 21, 0.4}, true);
  AddStyle(art, {"NEWSTYLE", &fonts.dejavu_condensed_bold, 10.0, 14, 11, 1.0}, false);

  IndexedImage sheet(640, 300);
  sheet.palette = GreyRamp();
  const char* lines[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz",
                         "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
                         "Could be played on a GUS with 1024k memory"};
  int y = 10;
  for (const char* line : lines) {
    DrawStyleText(sheet, art, "OLDSTYLE", 10, y, line, 1.0);
    y += 32;
  }
  for (const char* line : lines) {
    DrawStyleText(sheet, art, "NEWSTYLE", 10, y, line, 1.5);
    y += 16;
  }
  DrawStyleText(sheet, art, "NEWSTYLE", 10, y, "    Ctrl+A: Save volume and panning options", 1.5);
  DrawStyleText(sheet, art, "NEWSTYLE", 10, y,
                std::string(70, ' ') + "    Alt+S: Add all unknown modules to database", 1.5);
  art.AddPreview("style-alphabets", ToRgb(sheet));
}

}  // namespace artwork
