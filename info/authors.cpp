/*
 * Shows two pictures in turn, each held until a key and then faded out. Both drawing helpers
 * initialise the same desktop object, so the second picture starts from a newly set up screen. The
 * fade between them means that this happens while the screen is dark.
 */
#include "info/authors.h"

#include "display/graphics_mode.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "selector/list_screen.h"
#include "support/format.h"

namespace {

constexpr uint8_t kAuthorsPictureItem = 2;
constexpr uint8_t kEmblemItem = 6;
constexpr char kMakersName[] = "Brightfold Sound Lab";
constexpr uint16_t kNameBelowCentre = 100;

TGrafDesktop authors_desktop;

void DrawAuthorsPicture() {
  authors_desktop.Init(LargeScreenSelector(), true);
  OrbandelPack.Seekto(kAuthorsPictureItem);
  TShowGraphics pictures;
  pictures.ShowPcx(OrbandelPack.PackFile, OrbandelPack.ItemOffset[kAuthorsPictureItem],
                   OrbandelPack.ItemSize[kAuthorsPictureItem], kCentred, kCentred, kPcxFade, true);
}

void DrawMakersEmblem() {
  authors_desktop.Init(LargeScreenSelector(), true);
  TShowGraphics pictures;
  // Makes the pack item the source for ShowGfx; UseOwnFiles below ends that.
  UsePackFileItem(DesignPack, kEmblemItem);
  pictures.ShowGfx(DesignPack.PackName + " item " + Decimal(kEmblemItem), kCentred, kCentred, true);
  UseOwnFiles();
  OpenStylePack("oldstyle", 1.0);
  // The offset counts from the middle row: y is 484 on 768 rows and 400 on 600.
  DrawStyleTextCentred(static_cast<uint16_t>(YRes() / 2 + kNameBelowCentre), kMakersName);
}

}  // namespace

void ShowAuthors() {
  DrawAuthorsPicture();
  WaitForKeyAndDrop();
  FadeOut();
  DrawMakersEmblem();
  WaitForKeyAndDrop();
  FadeOut();
}
