/*
 * Turns characters into grey coverage through one shared FreeType library. Each Typeface owns one
 * face; Glyph sizes, loads, reshapes and renders a character, and Draw, Width and Advance all rely
 * on it, so their spacing agrees. The current size and the glyph slot live in the face and change
 * with the next call, so Glyph copies its result out.
 */
#include "tools/artwork/lettering.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

// One FreeType library for the whole run.
FT_Library Library() {
  // Runs once, at the first call; a failed start is remembered as null and not tried again.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// FreeType's 26.6 fixed point counts 64ths of a pixel: 12.5 becomes 800.
FT_F26Dot6 Fixed26(double value) { return static_cast<FT_F26Dot6>(std::lround(value * 64)); }

}  // namespace

Typeface::Typeface(const std::string& path) {
  if (Library() == nullptr) {
    error_ = "FreeType does not start";
  } else if (FT_New_Face(Library(), path.c_str(), 0, &face_) != 0) {
    // Null keeps the destructor from closing a face that never opened.
    face_ = nullptr;
    error_ = "cannot open the font " + path + " (scripts/deps.sh installs the font packages)";
  }
}

Typeface::~Typeface() {
  if (face_ != nullptr) FT_Done_Face(face_);
}

bool Typeface::HasCharacter(char32_t code) const {
  return face_ != nullptr && FT_Get_Char_Index(face_, code) != 0;
}

// At 72 dots per inch a point is a pixel, so size is the em in pixels; the 0 makes the width
// follow the height. The face must be open, which Ascender and Descender leave to their caller.
void Typeface::SetSize(double size) const { FT_Set_Char_Size(face_, 0, Fixed26(size), 72, 72); }

double Typeface::Ascender(double size) const {
  SetSize(size);
  return face_->size->metrics.ascender / 64.0;
}

double Typeface::Descender(double size) const {
  SetSize(size);
  return -face_->size->metrics.descender / 64.0;
}

GlyphCoverage Typeface::Glyph(char32_t code, double size, double pen_offset, bool hinted,
                              double embolden) {
  GlyphCoverage glyph;
  if (face_ == nullptr) return glyph;
  SetSize(size);
  const FT_Int32 flags = hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
  if (FT_Load_Char(face_, code, flags | FT_LOAD_NO_BITMAP) != 0) return glyph;
  FT_GlyphSlot slot = face_->glyph;
  glyph.advance = hinted ? std::round(slot->advance.x / 64.0) : slot->linearHoriAdvance / 65536.0;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (slant_ != 0 || width_ != 1) {
      // x becomes width_ * x + slant_ * y: with a slant of 0.2, a point 10 pixels above the
      // baseline moves 2 to the right.
      FT_Matrix shape{static_cast<FT_Fixed>(std::lround(width_ * 0x10000)),
                      static_cast<FT_Fixed>(std::lround(slant_ * 0x10000)), 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shape);
      glyph.advance *= width_;
    }
    // Comes after the shaping, so the added thickness is not scaled by width_.
    if (embolden > 0) {
      FT_Outline_Embolden(&slot->outline, Fixed26(embolden));
      FT_Outline_Translate(&slot->outline, Fixed26(embolden / 2), 0);
      glyph.advance += embolden;
    }
    if (pen_offset != 0) FT_Outline_Translate(&slot->outline, Fixed26(pen_offset), 0);
  }
  if (FT_Render_Glyph(slot, hinted ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_NORMAL) != 0) {
    // The advance is kept when only the rendering fails; a failed load above leaves it 0.
    return glyph;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.coverage = GreyImage(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
  for (int y = 0; y < glyph.coverage.height; ++y) {
    for (int x = 0; x < glyph.coverage.width; ++x) {
      glyph.coverage.at(x, y) = bitmap.buffer[y * bitmap.pitch + x] / 255.0;
    }
  }
  return glyph;
}

double Typeface::Advance(char32_t code, double size, bool hinted) {
  return Glyph(code, size, 0, hinted).advance;
}

double Typeface::Draw(GreyImage& mask, double x, double baseline, std::u32string_view text,
                      double size, double tracking, double embolden) {
  for (const char32_t code : text) {
    // The whole part places the bitmap and the fraction shifts the outline: x = 10.75 gives column
    // 10 and offset 0.75.
    const double pen = std::floor(x);
    const GlyphCoverage glyph = Glyph(code, size, x - pen, false, embolden);
    const int origin_x = static_cast<int>(pen) + glyph.left;
    const int origin_y = static_cast<int>(std::lround(baseline)) - glyph.top;
    for (int gy = 0; gy < glyph.coverage.height; ++gy) {
      for (int gx = 0; gx < glyph.coverage.width; ++gx) {
        const int mx = origin_x + gx;
        const int my = origin_y + gy;
        if (!mask.contains(mx, my)) continue;
        mask.at(mx, my) = std::max(mask.at(mx, my), glyph.coverage.at(gx, gy));
      }
    }
    // Tracking follows the last glyph too, so the returned pen lies one tracking beyond x plus
    // Width.
    x += glyph.advance + tracking;
  }
  return x;
}

double Typeface::Width(std::u32string_view text, double size, double tracking, double embolden) {
  double width = 0;
  for (const char32_t code : text)
    width += Glyph(code, size, 0, false, embolden).advance + tracking;
  return text.empty() ? 0 : width - tracking;
}

std::u32string Utf32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's own code bits: for C3h A9h it leaves 3, and the loop makes 3
    // * 64 + 29h = E9h.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k) {
      code = code << 6 | (static_cast<uint8_t>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out.push_back(code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace artwork
