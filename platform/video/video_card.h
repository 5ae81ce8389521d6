#pragma once
// The VGA-compatible video card of the virtual PC on ports 3C0h-3DFh: the DAC
// (3C7h-3C9h, 6-bit values), the attribute controller, sequencer, graphics
// controller and CRT controller registers, the input status register 3DAh
// with a vertical retrace at about 70 Hz of machine time, 2 MiB of video
// memory and the font memory (plane 2) that text modes draw from.
//
// The BIOS (video_bios.cpp, video_vbe.cpp) sets modes by telling the card its
// display format directly; the registers hold what a program may read back.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/zeroed_bytes.h"

namespace pc {

class Machine;

constexpr uint32_t kVideoMemoryBytes = 2u * 1024 * 1024;
constexpr uint32_t kFontMemoryBytes = 64u * 1024;
constexpr uint16_t kVideoBankBytesKb = 64;

// One frame of the 400-line VGA timing: 449 lines of 800 dot clocks at 25.175 MHz.
constexpr MachineTime kVideoLineNs = 31'778;
constexpr uint32_t kVideoFrameLines = 449;
constexpr MachineTime kVideoFrameNs = kVideoLineNs * kVideoFrameLines;  // 70.08 Hz
constexpr uint32_t kVideoBlankStartLine = 400;  // vertical blank: lines 400..448
constexpr uint32_t kVideoRetraceStartLine = 412;
constexpr uint32_t kVideoRetraceLines = 2;

enum class DisplayFormat : uint8_t {
  kText,      // characters at B800h, drawn through the font memory
  kIndexed8,  // one byte per pixel through the DAC (mode 13h, VESA 256 colours)
  kDirect15,  // 1:5:5:5
  kDirect16,  // 5:6:5
  kDirect24,  // 8:8:8, blue first in memory
};

struct DisplayLayout {
  DisplayFormat format = DisplayFormat::kText;
  uint16_t width = 80;   // text: columns; graphics: pixels
  uint16_t height = 25;  // text: rows; graphics: pixels
  uint16_t bytes_per_line = 160;
};

// Attribute controller register 10h bits.
constexpr uint8_t kAttributeGraphics = 0x01;
constexpr uint8_t kAttributeLineGraphics = 0x04;
constexpr uint8_t kAttributeBlink = 0x08;

class VideoCard : public PortDevice {
 public:
  explicit VideoCard(Machine& machine);
  ~VideoCard() override;
  VideoCard(const VideoCard&) = delete;
  VideoCard& operator=(const VideoCard&) = delete;

  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;

  // --- BIOS side -------------------------------------------------------------
  std::span<uint8_t> video_memory() { return video_memory_; }
  std::span<uint8_t> font_memory() { return font_memory_; }
  const DisplayLayout& layout() const { return layout_; }
  void set_layout(const DisplayLayout& layout) { layout_ = layout; }

  // Maps 64 KiB bank bank of video memory at A000h. False past the end.
  bool MapBank(uint16_t bank);
  uint16_t mapped_bank() const { return mapped_bank_; }

  std::array<uint8_t, 768>& dac() { return dac_; }
  const std::array<uint8_t, 768>& dac() const { return dac_; }
  uint8_t pel_mask() const { return pel_mask_; }
  std::array<uint8_t, 21>& attribute() { return attribute_; }
  const std::array<uint8_t, 21>& attribute() const { return attribute_; }
  std::array<uint8_t, 25>& crtc() { return crtc_; }
  const std::array<uint8_t, 25>& crtc() const { return crtc_; }
  std::array<uint8_t, 5>& sequencer() { return sequencer_; }
  const std::array<uint8_t, 5>& sequencer() const { return sequencer_; }

  // The VESA mode the BIOS set last, 0 while a VGA mode is set.
  uint16_t vesa_mode() const { return vesa_mode_; }
  void set_vesa_mode(uint16_t mode) { vesa_mode_ = mode; }

  // Font block 0..7 in plane 2: 256 glyphs of 32 bytes each.
  static uint32_t FontBlockOffset(uint8_t block);

  // The input status value at a machine time (bit 0 blanking, bit 3 retrace),
  // and the next time it changes.
  static uint8_t InputStatusAt(MachineTime time);
  static MachineTime NextStatusChangeAfter(MachineTime time);

 private:
  uint8_t ReadInputStatus();
  void WriteAttribute(uint8_t value);

  Machine& machine_;
  ZeroedBytes video_memory_;
  ZeroedBytes font_memory_;
  DisplayLayout layout_;
  uint16_t mapped_bank_ = 0;
  uint16_t vesa_mode_ = 0;

  // DAC: 256 entries of red, green, blue. Reads and writes step through the
  // three components and then to the next entry, each with its own index.
  std::array<uint8_t, 768> dac_{};
  uint16_t dac_write_position_ = 0;  // entry * 3 + component
  uint16_t dac_read_position_ = 0;
  bool dac_reading_ = false;  // the last index set was the read index (3C7h reads 3)
  uint8_t pel_mask_ = 0xFF;

  std::array<uint8_t, 21> attribute_{};
  uint8_t attribute_index_ = 0;  // bit 5 set: the palette is shown (PAS)
  bool attribute_expects_data_ = false;
  std::array<uint8_t, 5> sequencer_{};
  uint8_t sequencer_index_ = 0;
  std::array<uint8_t, 9> graphics_{};
  uint8_t graphics_index_ = 0;
  std::array<uint8_t, 25> crtc_{};
  uint8_t crtc_index_ = 0;
  uint8_t misc_output_ = 0x67;

  // Waiting for retrace: a read that would return what the previous read
  // returned sleeps until the status changes. The time of that change becomes
  // the observed time, so a retrace is never missed even when machine time
  // moves in coarse steps.
  bool status_read_before_ = false;
  uint8_t last_status_ = 0;
  MachineTime observed_time_ = 0;
  bool last_read_waited_ = false;  // the last status read waited for a change

  PortRange ports_;
};

VideoCard& CurrentVideoCard();

}  // namespace pc
