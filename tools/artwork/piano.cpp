// The piano keyboard: ORBANDEL.PAK item 8, 740 x 57, seven octaves from C1
// to B7 in 49 white keys at a pitch of 15 pixels.
//
// The piano mode draws it through p -> (p div 4) and 63 and shows index i as
// grey i, so the picture is made in 64 grey levels (level L stored as 4L + 2).
// It lights keys by index, and the picture is laid out for that: white key
// tops are levels 31..63 everywhere (they brighten by 50 when lit), the gaps
// between them are darker, black key bodies are level 0 exactly (lit, they
// fill with sparkles) and their edges and front faces are grey, outside the
// areas the mode touches. White key d spans x 15d - 14 .. 15d + 1 and rows
// 1..54; the black key after it x 15d - 4 .. 15d + 4 and rows 2..28.
#include <algorithm>
#include <cmath>

#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

constexpr int kWidth = 740;
constexpr int kHeight = 57;
constexpr int kWhiteKeys = 49;
constexpr int kBlackBottom = 28;  // last row of a black key's top surface
constexpr int kWhiteBottom = 54;  // last row of a white key's top surface

// A white key d (1..49) has a black key on its right unless it is an E or a B.
bool HasBlackAfter(int d) {
  const int step = d % 7;  // 1 C, 2 D, 3 E, 4 F, 5 G, 6 A, 0 B
  return d < kWhiteKeys && (step == 1 || step == 2 || step == 4 || step == 5 || step == 6);
}

// Grey level 0..63 of each pixel.
std::vector<int> Levels() {
  std::vector<int> level(static_cast<std::size_t>(kWidth) * kHeight, 0);
  auto at = [&](int x, int y) -> int& { return level[static_cast<std::size_t>(y) * kWidth + x]; };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int v;
      if (y == 0) {
        v = 6;  // the felt strip under the fallboard
      } else if (x <= 1 || x >= 15 * kWhiteKeys + 1) {
        v = x == 0 || x == kWidth - 1 ? 8 : 14;  // the cheeks at both ends
      } else if ((x - 1) % 15 == 0) {
        v = y <= kWhiteBottom ? 20 : 10;  // the gap between two white keys
      } else if (y <= kWhiteBottom) {
        // Ivory: a soft shadow under the fallboard, brightest towards the front.
        const double fall = std::min(1.0, (y - 1) / 10.0);
        const int within = (x - 1) % 15;
        v = static_cast<int>(
            std::lround(50 + 11 * fall + (within == 1 ? 2 : 0) - (within == 14 ? 2 : 0)));
      } else {
        v = y == kWhiteBottom + 1 ? 44 : 33;  // the key fronts, turning away
      }
      at(x, y) = v;
    }
  }
  for (int d = 1; d <= kWhiteKeys; ++d) {
    if (!HasBlackAfter(d)) continue;
    const int centre = 15 * d;
    for (int y = 1; y <= kBlackBottom + 4; ++y) {
      for (int x = centre - 6; x <= centre + 6; ++x) {
        const int side = std::abs(x - centre);
        if (y <= kBlackBottom) {
          // Body, then a grey edge on each side, then the white key's shadow.
          if (side <= 4)
            at(x, y) = 0;
          else if (side == 5)
            at(x, y) = 12;
          else
            at(x, y) = std::max(31, at(x, y) - 12);
        } else if (side <= 5) {
          // The front face, lit from above, and its shadow on the white keys.
          at(x, y) =
              y <= kBlackBottom + 2 ? 18 - 4 * (y - kBlackBottom) : 31 + (y - kBlackBottom) * 3;
        }
      }
      // A gloss streak down the body; it stays grey when the key is lit.
      if (y >= 4 && y <= kBlackBottom - 5) at(centre - 3, y) = 7;
    }
  }
  return level;
}

}  // namespace

void AddPianoItem(Artwork& art) {
  const std::vector<int> levels = Levels();
  IndexedImage piano(kWidth, kHeight);
  piano.palette = GreyRamp();
  for (std::size_t i = 0; i < levels.size(); ++i)
    piano.pixels[i] = static_cast<uint8_t>(levels[i] * 4 + 2);
  art.Add("ORBANDEL", 8, "08-piano-keyboard.gfx", GfxRaw(piano, true));

  // Nine keyboards on the 1024x768 screen as the piano mode shows them, with
  // its own palette (no tint) and a chord lit on each.
  IndexedImage screen(1024, 768);
  std::fill(screen.pixels.begin(), screen.pixels.end(), 255);
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i & 63);
    screen.palette[static_cast<std::size_t>(i)] = {v, v, v};
  }
  const int kb_x = (1024 - kWidth) / 2;
  for (int n = 1; n <= 9; ++n) {
    const int top = 70 * n + 30;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) screen.at(kb_x + x, top + y) = (piano.at(x, y) / 4) & 63;
    }
    for (const int key : {n * 3 + 4, n * 3 + 9, n * 5 + 12}) {
      for (int y = 70 * n + 31; y <= 70 * n + 84; ++y) {
        for (int x = kb_x + 15 * key - 14; x <= kb_x + 15 * key + 1; ++x) {
          if (screen.at(x, y) >= 31 && screen.at(x, y) <= 63) screen.at(x, y) += 50;
        }
      }
    }
    const int black = n * 4 + 1 + (HasBlackAfter(n * 4 + 1) ? 0 : 1);
    for (int y = 70 * n + 32; y <= 70 * n + 58; ++y) {
      for (int x = kb_x + 15 * black - 4; x <= kb_x + 15 * black + 4; ++x) {
        if (screen.at(x, y) == 0)
          screen.at(x, y) = static_cast<uint8_t>(((x ^ y) * 60 + (x & y)) % 10 + 177);
      }
    }
  }
  art.AddPreview("orbandel-08-piano-screen", ToRgb(screen));
}

}  // namespace artwork
