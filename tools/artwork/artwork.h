#pragma once
// The artwork of the four packs: each family of items has its own source and
// adds its items (pack, number, bytes) and, for looking at them, previews of
// how the screens show them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/artwork/canvas.h"
#include "tools/artwork/formats.h"
#include "tools/artwork/lettering.h"

namespace artwork {

struct Item {
  std::string pack;  // "ORBANDEL", "DESIGN", "OLDSTYLE", "NEWSTYLE"
  int number = 0;    // 1..256
  std::string file;  // the item's file name in the pack's folder
  Bytes bytes;
  bool absent = false;  // no item: offset 0 in the pack's directory
};

struct Preview {
  std::string name;
  RgbImage image;
};

// The outline and pixel fonts the artwork is made from (Debian packages).
struct Fonts {
  Fonts();
  // Empty when every font opened.
  std::string error() const;

  Typeface play_bold;
  Typeface play_regular;
  Typeface dejavu_condensed_bold;
};

struct Artwork {
  std::vector<Item> items;
  std::vector<Preview> previews;

  void Add(const std::string& pack, int number, const std::string& file, Bytes bytes);
  void AddAbsent(const std::string& pack, int number);
  void AddPreview(const std::string& name, RgbImage image);
  const Item* Find(const std::string& pack, int number) const;
};

void AddTitleItems(Artwork& art, Fonts& fonts);    // ORBANDEL 1, 5, 6
void AddAuthorsItems(Artwork& art, Fonts& fonts);  // ORBANDEL 2, DESIGN 6
void AddBackgroundItems(Artwork& art);             // ORBANDEL 3, 4, 9, 10
void AddPianoItem(Artwork& art);                   // ORBANDEL 8
void AddDeckItems(Artwork& art);                   // ORBANDEL 17, DESIGN 8
void AddSmallItems(Artwork& art);                  // ORBANDEL 7, 11-14
void AddExitScreen(Artwork& art);                  // ORBANDEL 18
void AddFonts(Artwork& art);                       // DESIGN 1, 3
void AddStylePacks(Artwork& art, Fonts& fonts);    // OLDSTYLE, NEWSTYLE

// The machine's 8x16 VGA ROM font (4096 bytes, bit 7 leftmost).
const uint8_t* RomFont();
// A colour text screen (character and attribute bytes) drawn as the VGA shows it.
RgbImage TextScreenPreview(const Bytes& cells, int columns, int rows, const uint8_t* font);

// Reading items back as the screens do, for the previews.
struct GfxPicture {
  int width = 0;
  int height = 0;
  Palette palette{};
  Bytes pixels;
};
GfxPicture ReadGfx(const Bytes& item, bool has_palette);
const Bytes* ItemBytes(const Artwork& art, const std::string& pack, int number);
int StyleTextWidth(const Artwork& art, const std::string& pack, std::string_view text);
void DrawStyleText(IndexedImage& screen, const Artwork& art, const std::string& pack, int x, int y,
                   std::string_view text, double factor);
void DrawStyleTextCentred(IndexedImage& screen, const Artwork& art, const std::string& pack, int y,
                          std::string_view text, double factor);
void TileGfx(IndexedImage& screen, const Bytes& item, uint8_t (*transform)(uint8_t));
// At (x, y), or centred on an axis given as -1.
void ShowGfx(IndexedImage& screen, const Bytes& item, int x, int y);

// Every item of the four packs.
Artwork MakeArtwork(Fonts& fonts);

}  // namespace artwork
