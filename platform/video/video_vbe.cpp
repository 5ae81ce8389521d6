// Interrupt 10h, AH = 4Fh: the VESA BIOS Extensions, version 1.2, with one
// 64 KiB read/write window at A000h and 64 KiB granularity.
#include <cstring>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/video/private/video_bios_internal.h"
#include "platform/video/video.h"

namespace {

// Major version in the high byte, minor in the low byte.
constexpr uint16_t kVbeVersion = 0x0102;
// Flags carried in the top bits of a mode number, which is why lookups mask with 3FFFh: 8101h asks
// for mode 101h with memory kept.
constexpr uint16_t kModeKeepMemory = 0x8000;
constexpr uint16_t kModeLinearBuffer = 0x4000;

constexpr uint16_t kModeSupported = 0x0001;
constexpr uint16_t kModeExtendedInfo = 0x0002;
constexpr uint16_t kModeColour = 0x0008;
constexpr uint16_t kModeGraphics = 0x0010;

// Stored little-endian, this puts the offset first and the segment after it, the order in which
// x86 reads a far pointer. C000h and 0100h give C0000100h.
constexpr uint32_t FarPointer(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 16) | offset;
}

// Indexed modes return without writing, so the caller must have zeroed info beforehand.
void FillColourFields(const pc::VesaMode& mode, VbeModeInfo& info) {
  struct Fields {
    uint8_t red_size, red_position, green_size, green_position, blue_size, blue_position,
        reserved_size, reserved_position;
  };
  Fields fields{};
  switch (mode.format) {
    // Positions are the lowest bit of each field and must match the shifts in RenderGraphics. Here
    // the three 5-bit colours start at bits 10, 5 and 0, and bit 15 is reserved.
    case pc::DisplayFormat::kDirect15: fields = {5, 10, 5, 5, 5, 0, 1, 15}; break;
    case pc::DisplayFormat::kDirect16: fields = {5, 11, 6, 5, 5, 0, 0, 0}; break;
    case pc::DisplayFormat::kDirect24: fields = {8, 16, 8, 8, 8, 0, 0, 0}; break;
    default: return;
  }
  info.red_mask_size = fields.red_size;
  info.red_field_position = fields.red_position;
  info.green_mask_size = fields.green_size;
  info.green_field_position = fields.green_position;
  info.blue_mask_size = fields.blue_size;
  info.blue_field_position = fields.blue_position;
  info.reserved_mask_size = fields.reserved_size;
  info.reserved_field_position = fields.reserved_position;
}

}  // namespace

uint16_t VbeGetControllerInfo(VbeControllerInfo& info) {
  YieldPoint();
  // Clears the caller's block first, so fields not set below read as zero.
  info = VbeControllerInfo{};
  // Four characters without a terminator, as the signature field expects.
  std::memcpy(info.signature, "VESA", 4);
  info.version = kVbeVersion;
  info.oem_string = FarPointer(pc::kVideoRomSegment, pc::kRomOemStringOffset);
  info.capabilities = 0;
  info.video_modes = FarPointer(pc::kVideoRomSegment, pc::kRomModeListOffset);
  // 2 MiB in 64 KiB units is 32.
  info.total_memory_64k = static_cast<uint16_t>(pc::kVideoMemoryBytes / 0x10000);
  return kVbeSuccess;
}

uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
  YieldPoint();
  // The flag bits are ignored, so 4101h describes mode 101h. An unknown mode returns before info
  // is touched.
  const pc::VesaMode* found = pc::FindVesaMode(mode & 0x3FFF);
  if (found == nullptr) return kVbeFailed;
  // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
  const uint16_t bytes_per_pixel = static_cast<uint16_t>((found->bits_per_pixel + 7) / 8);
  const uint32_t page_bytes = uint32_t{found->width} * found->height * bytes_per_pixel;
  info = VbeModeInfo{};
  info.mode_attributes = kModeSupported | kModeExtendedInfo | kModeColour | kModeGraphics;
  info.win_a_attributes = 0x07;
  info.win_b_attributes = 0x00;
  // Granularity equals window size, so window positions count whole 64 KiB banks, the unit MapBank
  // takes.
  info.win_granularity_kb = pc::kVideoBankBytesKb;
  info.win_size_kb = pc::kVideoBankBytesKb;
  info.win_a_segment = 0xA000;
  info.win_b_segment = 0;
  // A null pointer tells programs there is no routine to call directly, so they switch banks
  // through the interrupt.
  info.win_func_ptr = 0;
  info.bytes_per_scan_line = static_cast<uint16_t>(found->width * bytes_per_pixel);
  info.x_resolution = found->width;
  info.y_resolution = found->height;
  info.x_char_size = 8;
  info.y_char_size = 16;
  info.number_of_planes = 1;
  info.bits_per_pixel = found->bits_per_pixel;
  info.number_of_banks = 1;
  // 4 is the packed-pixel model, 6 is direct colour.
  info.memory_model = found->format == pc::DisplayFormat::kIndexed8 ? 4 : 6;
  info.bank_size_kb = 0;
  // The field holds the page count minus one. Mode 101h needs 307200 bytes, so six pages fit and 5
  // is reported; mode 117h fits once and reports 0.
  info.number_of_image_pages = static_cast<uint8_t>(pc::kVideoMemoryBytes / page_bytes - 1);
  info.reserved_one = 1;
  FillColourFields(*found, info);
  return kVbeSuccess;
}

uint16_t VbeSetMode(uint16_t mode) {
  YieldPoint();
  const bool clear = (mode & kModeKeepMemory) == 0;
  const uint16_t number = mode & 0x3FFF;
  // The card offers a banked window, so a linear buffer request is refused before any state
  // changes.
  if (mode & kModeLinearBuffer) return kVbeFailed;
  pc::Machine& machine = pc::Machine::Current();
  pc::VideoCard& card = pc::CurrentVideoCard();
  // Numbers below 100h are VGA modes, and the narrowing to 8 bits loses nothing.
  if (number < 0x100) {
    return pc::BiosSetVgaMode(machine, card, static_cast<uint8_t>(number), clear) ? kVbeSuccess
                                                                                  : kVbeFailed;
  }
  const pc::VesaMode* found = pc::FindVesaMode(number);
  if (found == nullptr) return kVbeFailed;
  pc::BiosSetVesaMode(machine, card, *found, clear);
  return kVbeSuccess;
}

uint16_t VbeGetMode(uint16_t& mode) {
  YieldPoint();
  const pc::VideoCard& card = pc::CurrentVideoCard();
  // The card keeps 0 here while a VGA mode is set, and the number then comes from the VGA side of
  // the BIOS.
  mode = card.vesa_mode() != 0 ? card.vesa_mode() : VideoGetMode();
  return kVbeSuccess;
}

uint16_t VbeSetWindow(uint8_t window, uint16_t position) {
  YieldPoint();
  if (window != 0) return kVbeFailed;
  // MapBank rejects positions past the end of video memory: with 2 MiB, banks 0 to 31 exist.
  return pc::CurrentVideoCard().MapBank(position) ? kVbeSuccess : kVbeFailed;
}

uint16_t VbeGetWindow(uint8_t window, uint16_t& position) {
  YieldPoint();
  if (window != 0) return kVbeFailed;
  // Same unit as VbeSetWindow takes, so a program can save the position and restore it later.
  position = pc::CurrentVideoCard().mapped_bank();
  return kVbeSuccess;
}
