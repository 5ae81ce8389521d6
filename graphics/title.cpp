// The title screen, its progress strip and the selector's text screen.
#include "graphics/title.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/board/bios.h"
#include "platform/video/video.h"
#include "support/format.h"
#include "support/random.h"
#include "support/textout.h"

namespace {

constexpr uint8_t kTitlePictureItem = 1;
constexpr uint16_t kStripRows = 25;
// Columns per per cent: 100 per cent spans 640 columns.
constexpr double kColumnsPerPercent = 6.4;

// fscolor values.
enum SelectorColour : uint8_t { kCyan = 1, kBlue = 2, kGreen = 3, kPink = 4 };

TGrafDesktop title_desktop;
double progress_percent = 0;

// Rounds to the nearest step instead of cutting off: 50 / 1.2 is 41.67 and gives 42. The divisors
// used are above 1, so a 6-bit value stays in range.
uint8_t Divided(uint8_t value, double divisor) {
  return static_cast<uint8_t>(std::lround(value / divisor));
}

}  // namespace

void TitleScreen(bool fresh_screen, uint8_t strip_item) {
  if (fresh_screen) title_desktop.Init(kSelector640x480, true);
  TShowGraphics pictures;
  UsePackItem(kTitlePictureItem);
  pictures.ShowGfx(ProgramDir() + "ORBANDEL.GFX", 0, 0, true);
  UseOwnFiles();
  SetColor(0);
  UsePackItem(strip_item);
  pictures.ShowGfx(ProgramDir() + ".GFX", 0, static_cast<uint16_t>(YRes() - kStripRows), true);
  UseOwnFiles();
  // The strip has just been redrawn uninverted, so the stored share must return to 0 with it;
  // otherwise TitleProgress would leave its first columns out.
  progress_percent = 0;
}

// Inverts just the part between the share shown before and the new one, since inverting a column
// twice would restore it. On 640 columns, going from 25 to 50 per cent inverts from column 160 to
// 320.
void TitleProgress(double done, double total) {
  const double percent = total == 0 ? 100.0 : done * 100.0 / total;
  // Written as a negation so that a NaN share returns here too, along with an equal or smaller
  // one.
  if (!(percent > progress_percent)) return;
  // Columns past the screen change nothing, and the inversion stops there.
  const long first = std::min<long>(std::lround(progress_percent * kColumnsPerPercent), XRes());
  const long last = std::min<long>(std::lround(percent * kColumnsPerPercent), XRes());
  InvertPixels(static_cast<int16_t>(first), static_cast<int16_t>(YRes() - kStripRows),
               static_cast<int16_t>(last), static_cast<int16_t>(YRes()));
  progress_percent = percent;
}

double TitleProgressShown() { return progress_percent; }

void SchemeColour(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
  switch (settings.file_selector_colour) {
    case kBlue: green = Divided(green, 1.2); break;
    case kGreen: blue = Divided(blue, 1.2); break;
    case kPink:
      // Red takes the undivided green, so this must come before green is reduced: (0, 40, 40)
      // becomes (40, 24, 24).
      red = green;
      green = Divided(green, 1.7);
      blue = Divided(blue, 1.7);
      break;
    default: break;
  }
  SetPaletteEntry(entry, red, green, blue);
}

void SelectorTextScreen() {
  VideoSetMode(3);
  SetTextRows(50);
  const uint16_t shape = pc::BdaRead16(pc::bda::kCursorShape);
  constexpr uint8_t kCursorHidden = 0x20;
  // The high byte holds the cursor's start line, where bit 5 hides it; the line numbers themselves
  // are kept.
  VideoSetCursorShape(static_cast<uint8_t>((shape >> 8) | kCursorHidden),
                      static_cast<uint8_t>(shape));
  // Must precede the SchemeColour calls, which read the setting.
  if (settings.file_selector_colour_random) {
    settings.file_selector_colour = static_cast<uint8_t>(Random(3) + 1);
  }
  // The DAC entries behind text colours 10, 3 and 11 in the default attribute palette.
  SchemeColour(58, 0, 40, 40);
  SchemeColour(3, 0, 50, 50);
  SchemeColour(59, 0, 60, 60);
  VideoSetBlink(false);
}
