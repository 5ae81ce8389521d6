#pragma once
// Shared by the video BIOS sources: the option ROM layout, the VESA mode list,
// the default palettes and the mode set itself, all acting on a given machine
// and card so they also work while the machine is still being built.
#include <array>
#include <cstdint>
#include <span>

#include "platform/video/video_card.h"

namespace pc {

class Machine;

// The video option ROM at C000h: signature, OEM name, VESA mode list, fonts.
constexpr uint16_t kVideoRomSegment = 0xC000;
constexpr uint16_t kRomOemStringOffset = 0x0100;
constexpr uint16_t kRomModeListOffset = 0x0140;
constexpr uint16_t kRomFont8x8Offset = 0x1000;
constexpr uint16_t kRomFont8x16Offset = 0x2000;
constexpr char kVideoOemName[] = "Orbandel Virtual SVGA";

// The mode byte the BIOS data area shows while a VESA mode is set.
constexpr uint8_t kBiosModeVesa = 0x62;

std::span<const uint8_t> RomFont8x8();
std::span<const uint8_t> RomFont8x16();

// The EGA-compatible 64 colours of the text modes, and the VGA's 256-colour set.
void LoadDefaultTextPalette(std::array<uint8_t, 768>& dac);
void LoadDefault256Palette(std::array<uint8_t, 768>& dac);

struct VesaMode {
  uint16_t number = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bits_per_pixel = 0;
  DisplayFormat format = DisplayFormat::kIndexed8;
};
std::span<const VesaMode> VesaModes();
const VesaMode* FindVesaMode(uint16_t number);

// Writes the option ROM into the machine's memory.
void WriteVideoRom(Machine& machine);

// Power-on: the ROM, the BIOS data area and mode 3.
void VideoBiosPowerOn(Machine& machine, VideoCard& card);
// Mode sets; clear false keeps video memory. False for a mode the card lacks.
bool BiosSetVgaMode(Machine& machine, VideoCard& card, uint8_t mode, bool clear);
void BiosSetVesaMode(Machine& machine, VideoCard& card, const VesaMode& mode, bool clear);

}  // namespace pc
