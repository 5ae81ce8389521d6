#pragma once
// Outline fonts through FreeType: anti-aliased coverage of single glyphs and
// of lines of text, at fractional sizes and positions, for the title logo,
// the style packs' glyphs and the deck; and whole-pixel rendering for the
// 8x16 bitmap fonts.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <string_view>

#include "tools/artwork/canvas.h"

namespace artwork {

struct GlyphCoverage {
  GreyImage coverage;  // 0..1
  int left = 0;        // pixels from the pen position to the first column
  int top = 0;         // pixels from the baseline up to the first row
  double advance = 0;  // pen movement in pixels
};

class Typeface {
 public:
  explicit Typeface(const std::string& path);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  // Empty when the font opened; otherwise why not.
  const std::string& error() const { return error_; }
  bool HasCharacter(char32_t code) const;

  // One glyph at pixel size (the em), placed at a fractional pen offset.
  // Hinted glyphs snap to the pixel grid, for small text. Embolden thickens
  // every stroke by that many pixels (and widens the advance by as much).
  GlyphCoverage Glyph(char32_t code, double size, double pen_offset = 0, bool hinted = false,
                      double embolden = 0);
  double Advance(char32_t code, double size, bool hinted = false);
  // The font's ascender and descender (positive, below the baseline) at a size.
  double Ascender(double size) const;
  double Descender(double size) const;

  // Lays text from pen position x with its baseline at y, taking the larger
  // of the mask and the glyph coverage at every pixel; returns the pen's end.
  double Draw(GreyImage& mask, double x, double baseline, std::u32string_view text, double size,
              double tracking = 0, double embolden = 0);
  double Width(std::u32string_view text, double size, double tracking = 0, double embolden = 0);

  // Shapes every glyph drawn from now on: x is scaled by width and moves
  // right by slant times the height above the baseline. (1, 0) is upright.
  void SetShape(double width, double slant) { width_ = width, slant_ = slant; }

 private:
  void SetSize(double size) const;

  FT_Face face_ = nullptr;
  std::string error_;
  double width_ = 1;
  double slant_ = 0;
};

// UTF-8 text (the sources' own literals) as code points.
std::u32string Utf32(std::string_view utf8);

}  // namespace artwork
