// The note head of the musical score and the screenshot bitmap headers.
#include <array>
#include <string_view>

#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

// A slanted oval note head, 6 x 6 cells; the score reads byte 254 as empty
// and forces the last cell empty itself.
constexpr std::array<std::string_view, 6> kNoteHead = {
    "..###.", ".#####", "######", "######", "#####.", ".###..",
};

constexpr uint8_t kNoteEmpty = 254;

Bytes NoteHead() {
  Bytes bytes;
  for (const std::string_view row : kNoteHead) {
    for (const char cell : row) bytes.push_back(cell == '.' ? kNoteEmpty : 0);
  }
  return bytes;
}

RgbImage NoteHeadPreview(const Bytes& cells) {
  constexpr int kScale = 16;
  RgbImage image(6 * kScale, 6 * kScale, Dac(54, 55, 46));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (cells[static_cast<std::size_t>(y / kScale * 6 + x / kScale)] != kNoteEmpty) {
        image.at(x, y) = Colour{};
      }
    }
  }
  return image;
}

}  // namespace

void AddSmallItems(Artwork& art) {
  const Bytes note = NoteHead();
  art.Add("ORBANDEL", 7, "07-note-head.bin", note);
  art.AddPreview("orbandel-07-note-head", NoteHeadPreview(note));

  struct Screen {
    int number, width, height;
    const char* file;
  };
  for (const Screen& screen : {Screen{11, 320, 200, "11-bitmap-320x200.bin"},
                               Screen{12, 640, 480, "12-bitmap-640x480.bin"},
                               Screen{13, 800, 600, "13-bitmap-800x600.bin"},
                               Screen{14, 1024, 768, "14-bitmap-1024x768.bin"}}) {
    art.Add("ORBANDEL", screen.number, screen.file, BitmapHeaders(screen.width, screen.height));
  }
}

}  // namespace artwork
