/*
 * Gathers the artwork by running one function per family on a single Artwork, whose lists grow in
 * call order. MakeArtwork fixes that order, and later families look up earlier items through the
 * same object.
 */
#include "tools/artwork/artwork.h"

namespace artwork {

Fonts::Fonts()
    : play_bold(ORBANDEL_FONT_PLAY_BOLD),
      play_regular(ORBANDEL_FONT_PLAY_REGULAR),
      dejavu_condensed_bold(ORBANDEL_FONT_DEJAVU_CONDENSED_BOLD) {}

// Reports the first font that failed, in the order listed, so further failures stay unseen until
// that one is cured.
std::string Fonts::error() const {
  for (const Typeface* face : {&play_bold, &play_regular, &dejavu_condensed_bold}) {
    if (!face->error().empty()) return face->error();
  }
  return "";
}

void Artwork::Add(const std::string& pack, int number, const std::string& file, Bytes bytes) {
  items.push_back({pack, number, file, std::move(bytes), false});
}

void Artwork::AddAbsent(const std::string& pack, int number) {
  items.push_back({pack, number, "", {}, true});
}

void Artwork::AddPreview(const std::string& name, RgbImage image) {
  previews.push_back({name, std::move(image)});
}

// The first match wins, and absent items match too. The pointer goes stale when a later Add makes
// the vector grow.
const Item* Artwork::Find(const std::string& pack, int number) const {
  for (const Item& item : items) {
    if (item.pack == pack && item.number == number) return &item;
  }
  return nullptr;
}

Artwork MakeArtwork(Fonts& fonts) {
  Artwork art;
  // The lettering first: the previews of the other screens letter over them.
  AddStylePacks(art, fonts);
  AddTitleItems(art, fonts);
  AddAuthorsItems(art, fonts);
  AddBackgroundItems(art);
  AddPianoItem(art);
  AddDeckItems(art);
  AddSmallItems(art);
  AddExitScreen(art);
  AddFonts(art);
  return art;
}

}  // namespace artwork
