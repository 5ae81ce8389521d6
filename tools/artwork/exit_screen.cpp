// The exit screen: ORBANDEL.PAK item 18, 80 x 25 cells of character and
// attribute copied straight into the colour text screen when the program
// ends. The name stands in chrome half-block lettering (two pixels a cell,
// with the upper and lower half-block characters) over a few stars, and a
// box below it says goodbye. The screen is shown with blinking on, so no
// attribute sets bit 7; rows 23 to 25 stay empty for the DOS prompt.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/dos/cp437.h"
#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct TextScreen {
  Bytes cells = Bytes(kColumns * kRows * 2, 0);

  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
    const std::size_t at = (static_cast<std::size_t>(row) * kColumns + column) * 2;
    cells[at] = character;
    cells[at + 1] = attribute & 0x7F;
  }
  uint8_t Character(int column, int row) const {
    return cells[(static_cast<std::size_t>(row) * kColumns + column) * 2];
  }
  // UTF-8 text written as CP437 from a column.
  void Write(int column, int row, std::string_view text, uint8_t attribute) {
    for (const char c : pc::HostToCp437(text))
      Put(column++, row, static_cast<uint8_t>(c), attribute);
  }
  void Centre(int row, std::string_view text, uint8_t attribute) {
    const int length = static_cast<int>(pc::HostToCp437(text).size());
    Write((kColumns - length) / 2, row, text, attribute);
  }
};

constexpr uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC, kFullBlock = 0xDB;

// The name's letters, seven pixels wide and seven tall; each pixel is a
// whole cell, so a letter is two pixels of the half-block grid high per row.
constexpr std::array<std::array<std::string_view, 7>, 8> kLetters = {{
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."},  // O
    {"######.", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##"},  // R
    {"######.", "##...##", "##..##.", "#####..", "##..##.", "##...##", "######."},  // B
    {"..###..", ".##.##.", "##...##", "##...##", "#######", "##...##", "##...##"},  // A
    {"##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##"},  // N
    {"#####..", "##..##.", "##...##", "##...##", "##...##", "##..##.", "#####.."},  // D
    {"#######", "##.....", "##.....", "#####..", "##.....", "##.....", "#######"},  // E
    {"##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "#######"},  // L
}};

// Chrome in text colours, the upper and lower half of each letter row: blue
// sky, white horizon, a dark earth line, brown and gold ground.
constexpr std::array<std::array<int, 2>, 7> kChrome = {
    {{1, 9}, {11, 11}, {15, 7}, {8, 6}, {6, 14}, {14, 14}, {15, 15}}};
constexpr int kShadow = 1;

// Pixel rows of the half-block grid, two a text row; each pixel a text
// colour or -1 for none.
using PixelRow = std::array<int, kColumns>;

void PutPixels(TextScreen& screen, const std::vector<PixelRow>& pixels, int first_row) {
  for (std::size_t pair = 0; pair + 1 < pixels.size(); pair += 2) {
    const int row = first_row + static_cast<int>(pair / 2);
    for (int column = 0; column < kColumns; ++column) {
      const int top = pixels[pair][static_cast<std::size_t>(column)];
      const int bottom = pixels[pair + 1][static_cast<std::size_t>(column)];
      if (top < 0 && bottom < 0) continue;
      if (top == bottom) {
        screen.Put(column, row, kFullBlock, static_cast<uint8_t>(top));
      } else if (bottom < 0) {
        screen.Put(column, row, kUpperHalf, static_cast<uint8_t>(top));
      } else if (top < 0) {
        screen.Put(column, row, kLowerHalf, static_cast<uint8_t>(bottom));
      } else {
        // Only the foreground may be bright: the brighter half takes it, the
        // other half shows as the background in its dark twin.
        const bool top_bright = top >= 8 || bottom < 8;
        const int fore = top_bright ? top : bottom;
        const int back = (top_bright ? bottom : top) & 7;
        screen.Put(column, row, top_bright ? kUpperHalf : kLowerHalf,
                   static_cast<uint8_t>(back << 4 | fore));
      }
    }
  }
}

// The name across the screen from text row first_row, with a shadow half a
// row down and a column right.
void Logo(TextScreen& screen, int first_row) {
  constexpr int kLetterWidth = 7, kGap = 2;
  const int width = 8 * kLetterWidth + 7 * kGap;
  const int left = (kColumns - width) / 2;
  std::vector<PixelRow> pixels(16);
  for (auto& row : pixels) row.fill(-1);
  auto ink = [&](int column, int row) {
    if (row < 0 || row >= 7) return false;
    const int x = column - left;
    if (x < 0) return false;
    const int letter = x / (kLetterWidth + kGap), within = x % (kLetterWidth + kGap);
    if (letter >= 8 || within >= kLetterWidth) return false;
    return kLetters[static_cast<std::size_t>(letter)][static_cast<std::size_t>(row)]
                   [static_cast<std::size_t>(within)] == '#';
  };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      int& pixel = pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (ink(x, y / 2)) {
        pixel = kChrome[static_cast<std::size_t>(y / 2)][static_cast<std::size_t>(y % 2)];
      } else if (x > 0 && y > 0 && ink(x - 1, (y - 1) / 2)) {
        pixel = kShadow;
      }
    }
  }
  PutPixels(screen, pixels, first_row);
}

void Stars(TextScreen& screen) {
  Scatter scatter(25);
  constexpr std::array<const char*, 4> kStars = {"·", ".", "∙", "*"};
  constexpr std::array<uint8_t, 4> kColours = {8, 7, 9, 15};
  for (int star = 0; star < 70; ++star) {
    const int column = static_cast<int>(scatter.Unit() * kColumns);
    const int row = static_cast<int>(scatter.Unit() * 22);
    const std::size_t kind = scatter.Next() % 4;
    if (screen.Character(column, row) != 0) continue;
    screen.Write(column, row, kStars[kind], kColours[(kind + scatter.Next() % 2) % 4]);
  }
}

void Box(TextScreen& screen, int left, int top, int right, int bottom, uint8_t colour) {
  for (int column = left; column <= right; ++column) {
    for (int row = top; row <= bottom; ++row) screen.Put(column, row, ' ', colour);
  }
  for (int column = left + 1; column < right; ++column) {
    screen.Write(column, top, "═", colour);
    screen.Write(column, bottom, "═", colour);
  }
  for (int row = top + 1; row < bottom; ++row) {
    screen.Write(left, row, "║", colour);
    screen.Write(right, row, "║", colour);
  }
  screen.Write(left, top, "╔", colour);
  screen.Write(right, top, "╗", colour);
  screen.Write(left, bottom, "╚", colour);
  screen.Write(right, bottom, "╝", colour);
}

}  // namespace

void AddExitScreen(Artwork& art) {
  TextScreen screen;
  Logo(screen, 1);
  screen.Write(4, 10, "──────────────────────────────────────────────", 5);
  screen.Write(51, 10, "P  L  A  Y  E  R", 13);
  screen.Write(68, 10, "────────", 5);
  Box(screen, 4, 12, 75, 20, 9);
  screen.Centre(13, "Thank you for listening!", 14);
  screen.Centre(15, "Orbandel Player 3.57  ·  MOD, S3M and XM on the Gravis UltraSound", 7);
  screen.Centre(16, "made by the Orbandel team", 11);
  screen.Centre(18, "Greetings to every tracker, demo group and BBS out there.", 8);
  screen.Centre(19, "Keep the music playing!", 3);
  Stars(screen);
  for (int column = 0; column < kColumns; ++column) {
    for (int row = 0; row < kRows; ++row) {
      if (screen.Character(column, row) == 0) screen.Put(column, row, ' ', 7);
    }
  }
  art.Add("ORBANDEL", 18, "18-exit-screen.bin", screen.cells);
  art.AddPreview("orbandel-18-exit-screen",
                 TextScreenPreview(screen.cells, kColumns, kRows, RomFont()));
}

}  // namespace artwork
