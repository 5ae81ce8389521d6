#pragma once
// True-colour pictures to 256 colours: a palette chosen by median cut and
// refined by k-means over the picture's colours, then error-diffusion
// dithering onto it. Entries may be fixed in advance (colours other pictures
// or the screens need), and only some entries may be open to the picture.
#include <vector>

#include "tools/artwork/canvas.h"

namespace artwork {

struct QuantiseRequest {
  // Entries the quantiser may fill with colours of its own choosing.
  std::vector<int> free_entries;
  // Entries already set in the palette that pixels may also use.
  std::vector<int> usable_fixed_entries;
  // 0 maps each pixel to its nearest entry; 1 is full Floyd-Steinberg.
  double dither = 0.85;
};

// Fills the free entries of palette from the picture and returns the
// picture's pixels as palette indices (only free and usable fixed entries).
std::vector<uint8_t> Quantise(const RgbImage& picture, Palette& palette,
                              const QuantiseRequest& request);

// Maps a picture onto the given entries of a finished palette.
std::vector<uint8_t> MapToPalette(const RgbImage& picture, const Palette& palette,
                                  const std::vector<int>& entries, double dither);

}  // namespace artwork
