#pragma once
// The 256 entries of the VGA DAC (6-bit red, green, blue each), read and
// written through its ports as the graphics desktop does.
#include <array>
#include <cstdint>

using VgaPalette = std::array<uint8_t, 768>;

void ReadVgaPalette(VgaPalette& palette);
void WriteVgaPalette(const VgaPalette& palette);
