// The graphic bars: the three backgrounds, the names behind the bars, the
// bars drawn by the difference of their heights, and the names' highlight
// or glow.
#include "display/bars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/backdrops.h"
#include "display/header_band.h"
#include "engine/engine.h"
#include "graphics/desktop.h"

namespace {

enum Background : uint8_t { kGray = 1, kPattern = 2, kFading = 3 };

// Colours the mode sets (the standard palette otherwise).
constexpr uint8_t kBar = 87;
constexpr uint8_t kName = 89;            // (62, 63, 54)
constexpr uint8_t kGrayBackground = 7;   // GRAY (20, 20, 20); PATTERN (0, 20, 20)
constexpr uint8_t kNameOnBar = 8;        // (0, 10, 10)
constexpr uint8_t kBlueHighlight = 9;    // (0, 40, 63)
constexpr uint8_t kHighlightOnBar = 10;  // the highlight colour / 2.5
constexpr uint8_t kFadingFirst = 150;    // FADING: name i in 150 + i
constexpr uint8_t kPatternFirst = 63;    // the pattern's colours on text rows, 63..78
constexpr uint8_t kPatternLast = 78;
constexpr uint8_t kLabels = 80;
constexpr uint8_t kPatternPanel = 66;

constexpr int kNames = 46;
constexpr int kNamesPerColumn = 23;
constexpr int kFadingInstruments = 101;
constexpr int kInstrumentFlags = 128;
constexpr int kMaxChannels = 32;
constexpr int kRowMapRows = 768;
constexpr uint8_t kNoInstrument = 0xFF;

TGrafDesktop desktop;
uint8_t background = kGray;
uint8_t highlight = kBlueHighlight;
int channels = 0;
int bar_width = 50;
Palette palette{};
std::array<int, kMaxChannels> previous_height{};
std::array<bool, kInstrumentFlags> playing{};
std::array<bool, kInstrumentFlags> was_playing{};
// Per column of names (left, right): the screen rows on which a name with
// visible characters lies.
std::array<std::array<bool, kRowMapRows>, 2> text_rows{};
std::vector<uint8_t> span;

int BottomRow() { return YRes() - 10; }

uint8_t Highlighted(uint8_t pixel) {
  if (pixel == kNameOnBar) return kHighlightOnBar;
  if (pixel == kName) return highlight;
  return pixel;
}

uint8_t Plain(uint8_t pixel) {
  if (pixel == kHighlightOnBar) return kNameOnBar;
  if (pixel == highlight) return kName;
  return pixel;
}

bool IsPattern(uint8_t pixel) { return pixel >= kPatternFirst && pixel <= kPatternLast; }

uint8_t BackgroundAt(int x, int y) {
  return background == kGray ? kGrayBackground
                             : PatternColour(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// A row of bar j grows: names under it turn into their on-bar colours.
void GrowRow(int left, int y, bool text_row) {
  const auto row = static_cast<uint16_t>(y);
  if (!text_row) {
    FillRow(static_cast<uint16_t>(left), row, static_cast<uint32_t>(bar_width + 1), kBar);
    return;
  }
  ReadRow(static_cast<uint16_t>(left), row, span);
  for (uint8_t& pixel : span) {
    if (background == kFading) {
      if (IsPattern(pixel)) pixel = kBar;
    } else if (pixel == kName) {
      pixel = kNameOnBar;
    } else if (pixel == highlight) {
      pixel = kHighlightOnBar;
    } else {
      pixel = kBar;
    }
  }
  WriteRow(static_cast<uint16_t>(left), row, span);
}

// A row of bar j shrinks: the background comes back, names in their own colours.
void ShrinkRow(int left, int y, bool text_row) {
  const auto row = static_cast<uint16_t>(y);
  if (!text_row) {
    if (background == kGray) {
      FillRow(static_cast<uint16_t>(left), row, static_cast<uint32_t>(bar_width + 1),
              kGrayBackground);
      return;
    }
    for (size_t i = 0; i < span.size(); ++i) span[i] = BackgroundAt(left + static_cast<int>(i), y);
    WriteRow(static_cast<uint16_t>(left), row, span);
    return;
  }
  ReadRow(static_cast<uint16_t>(left), row, span);
  for (size_t i = 0; i < span.size(); ++i) {
    uint8_t& pixel = span[i];
    const int x = left + static_cast<int>(i);
    if (background == kFading) {
      if (pixel == kBar) pixel = BackgroundAt(x, y);
    } else if (pixel == kNameOnBar) {
      pixel = kName;
    } else if (pixel == kHighlightOnBar) {
      pixel = highlight;
    } else {
      pixel = BackgroundAt(x, y);
    }
  }
  WriteRow(static_cast<uint16_t>(left), row, span);
}

// Only the rows between the old and the new height change.
void DrawBar(int j, int old_height, int new_height) {
  const int left = BarLayout(j, channels, XRes()).left;
  const std::array<bool, kRowMapRows>& map = text_rows[BarOnRight(j, channels) ? 1 : 0];
  const int bottom = BottomRow();
  for (int y = bottom - old_height; y >= bottom + 1 - new_height; --y) {
    GrowRow(left, y, map[static_cast<size_t>(y)]);
  }
  for (int y = bottom + 1 - old_height; y <= bottom - new_height; ++y) {
    ShrinkRow(left, y, map[static_cast<size_t>(y)]);
  }
}

int NameX(int i) { return XRes() / 2 * (i / kNamesPerColumn); }
int NameY(int i) { return 20 * (i % kNamesPerColumn) + 120; }

// Whether any character of the text sets a pixel in the current font.
bool HasVisibleCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto glyph = DesktopFont.begin() + static_cast<uint8_t>(c) * 16;
    return std::any_of(glyph, glyph + 16, [](uint8_t bits) { return bits != 0; });
  });
}

std::string InstrumentName(int i) {
  std::string name;
  GetInstrumentName(static_cast<uint8_t>(i), name);
  return name;
}

void SetColours() {
  SetPaletteEntry(kName, 62, 63, 54);
  if (background == kGray) SetPaletteEntry(kGrayBackground, 20, 20, 20);
  if (background == kPattern) SetPaletteEntry(kGrayBackground, 0, 20, 20);
  SetPaletteEntry(kBlueHighlight, 0, 40, 63);
  SetPaletteEntry(kNameOnBar, 0, 10, 10);
  Palette dac{};
  GetPalette(dac);
  const auto part = [&](int component) {
    return static_cast<uint8_t>(std::lround(dac[size_t{highlight} * 3 + component] / 2.5));
  };
  SetPaletteEntry(kHighlightOnBar, part(0), part(1), part(2));
}

void PaintBackground() {
  if (background == kGray) {
    for (uint16_t y = 0; y < YRes(); ++y) FillRow(0, y, XRes(), kGrayBackground);
  } else {
    PaintPattern();
  }
  SetColor(kLabels);
  DrawInfoPanel(background == kGray ? kGrayBackground : kPatternPanel);
}

void DrawNames() {
  text_rows = {};
  for (int i = 0; i < kNames; ++i) {
    const std::string name = InstrumentName(i);
    if (background == kFading) {
      // Dark until the instrument plays: the copy's entries 150.. are black
      // in the standard palette, as entry 87 is in the DAC while the screen is built.
      const size_t entry = size_t{kFadingFirst} + static_cast<size_t>(i);
      std::fill_n(palette.begin() + static_cast<std::ptrdiff_t>(entry * 3), 3, uint8_t{0});
      SetColor(static_cast<uint16_t>(entry));
    } else {
      SetColor(kName);
    }
    DrawText(static_cast<int16_t>(NameX(i)), static_cast<int16_t>(NameY(i)), name);
    if (!HasVisibleCharacters(name)) continue;
    std::array<bool, kRowMapRows>& map = text_rows[static_cast<size_t>(i / kNamesPerColumn)];
    std::fill_n(map.begin() + NameY(i), 16, true);
  }
}

// GRAY and PATTERN: the names of the instruments in use change their look.
void HighlightNames() {
  playing = {};
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t instrument = GetChannelInstrument(static_cast<uint16_t>(ch));
    if (instrument < kInstrumentFlags) playing[instrument] = true;
  }
  for (int i = 0; i < kNames; ++i) {
    if (playing[static_cast<size_t>(i)] == was_playing[static_cast<size_t>(i)]) continue;
    DrawTextMapped(static_cast<int16_t>(NameX(i)), static_cast<int16_t>(NameY(i)),
                   InstrumentName(i), playing[static_cast<size_t>(i)] ? Highlighted : Plain);
  }
  was_playing = playing;
}

// FADING: each name glows with the average level of the channels playing
// its instrument, in a warm white.
void FadeNames() {
  std::array<int, kFadingInstruments> sum{};
  std::array<int, kFadingInstruments> count{};
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t instrument = GetChannelInstrument(static_cast<uint16_t>(ch));
    if (instrument >= kFadingInstruments) continue;
    sum[instrument] += GetChannelLevel(static_cast<uint16_t>(ch));
    ++count[instrument];
  }
  for (int i = 0; i < kFadingInstruments; ++i) {
    const int average =
        count[static_cast<size_t>(i)] == 0
            ? 0
            : std::min(sum[static_cast<size_t>(i)] / count[static_cast<size_t>(i)], 63);
    uint8_t* rgb = &palette[(size_t{kFadingFirst} + static_cast<size_t>(i)) * 3];
    rgb[0] = static_cast<uint8_t>(std::lround(average * 98.18 / 100));
    rgb[1] = static_cast<uint8_t>(average);
    rgb[2] = static_cast<uint8_t>(std::lround(average * 83.63 / 100));
  }
  WaitRetrace();
  SetPalette(palette);
}

}  // namespace

BarPlace BarLayout(int j, int n, int screen_width) {
  const int width = n == 0 ? 50 : (screen_width - 20 - 10 * n) / n;
  return {10 + j * (width + 10), width};
}

void BarsStartMode() {
  background = settings.bars_background;
  highlight = settings.instrument_highlight;
  playing = {};
  was_playing = {};
  desktop.Init(kSelector800x600, true);
  SetColours();
  GetPalette(palette);
  BlackPalette();
  PaintBackground();
  channels = std::min<int>(GetChannelCount(), kMaxChannels);
  bar_width = BarLayout(0, channels, XRes()).width;
  span.assign(static_cast<size_t>(std::max(bar_width + 1, 0)), 0);
  previous_height = {};
  SetFont(&DesktopFont);
  UpdateInfoPanel(true);
  DrawNames();
  SetPalette(palette);
}

void BarsUpdateMode() {
  UpdateInfoPanel(false);
  // One frame per retrace: the screen shows no more often than that.
  if (background != kFading) WaitRetrace();
  for (int j = 0; j < channels; ++j) {
    const int height = std::min<int>(GetChannelLevel(static_cast<uint16_t>(j)), 64) * 2;
    DrawBar(j, previous_height[static_cast<size_t>(j)], height);
    previous_height[static_cast<size_t>(j)] = height;
  }
  if (background == kFading) {
    FadeNames();
  } else {
    HighlightNames();
  }
}
