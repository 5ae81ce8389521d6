// A GFX picture through every way the program shows one: from its own file
// at the corner, centred and hanging off the screen's edge, through a
// palette map with the tiling crop, blended as a glyph, and as a pack item
// between two others, each with and without the palette a glyph lacks.
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "tests/graphics/picture_writer.h"

namespace {

constexpr const char* kPicturePath = "C:\\FUZZ.GFX";

uint8_t Darker(uint8_t index) { return static_cast<uint8_t>(index / 2); }

void ShowEveryWay() {
  TShowGraphics pictures;
  fuzz::RunOnDesktop([&] { pictures.ShowGfx(kPicturePath, 0, 0, true); });
  fuzz::RunOnDesktop([&] { pictures.ShowGfx(kPicturePath, kCentred, kCentred, false); });
  fuzz::RunOnDesktop([&] { pictures.ShowGfx(kPicturePath, 630, 470, false); });
  fuzz::RunOnDesktop([&] {
    GfxCropRight = 3;
    GfxCropBottom = 2;
    pictures.ShowGfxMapped(kPicturePath, 10, 10, false, Darker);
  });
  GfxCropRight = 0;
  GfxCropBottom = 0;
  fuzz::RunOnDesktop([&] { pictures.ShowGfxBlended(kPicturePath, 5, 5, false, BlendMax); });
  TPack pack;
  fuzz::RunOnDesktop([&] {
    pack.Init("C:\\FUZZ.PAK");
    UsePackFileItem(pack, 2);
    pictures.ShowGfx("FUZZ.PAK item 2", 0, 0, false);
  });
  UseOwnFiles();
  pack.Done();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Input picture(data, size);
  fuzz::WriteFile("FUZZ.GFX", picture);
  const picture_writer::Bytes neighbour = picture_writer::RawGfx(2, 2, {1, 2, 3, 4}, nullptr);
  picture_writer::WritePack(
      (fuzz::Folder() / "FUZZ.PAK").string(),
      {neighbour, picture_writer::Bytes(picture.begin(), picture.end()), neighbour});
  fuzz::FuzzMachine machine;
  fuzz::StartDesktop();
  for (const bool has_palette : {true, false}) {
    GfxHasPalette = has_palette;
    ShowEveryWay();
  }
  GfxHasPalette = true;
  fuzz::CloseGraphicsPacks();
  return 0;
}
