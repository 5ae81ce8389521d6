// The frame renderer: text modes through the font memory and the attribute
// palette, graphics modes through the DAC, into host RGB pixels.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/video/video.h"
#include "platform/video/video_card.h"
#include "platform/video/video_frame.h"

namespace pc {

struct VideoSnapshot {
  MachineTime time = 0;
  DisplayLayout layout;
  std::array<uint8_t, 768> dac{};
  uint8_t pel_mask = 0xFF;
  std::array<uint8_t, 21> attribute{};
  std::array<uint8_t, 25> crtc{};
  std::array<uint8_t, 5> sequencer{};
  std::vector<uint8_t> screen;  // text: character/attribute pairs; graphics: the visible bytes
  std::vector<uint8_t> fonts;   // text: the font memory
};

void VideoSnapshotDeleter::operator()(VideoSnapshot* snapshot) const { delete snapshot; }

namespace {

constexpr uint32_t kTextBufferAddress = 0xB8000;
constexpr uint32_t kTextBufferBytes = 0x8000;

uint32_t DacColour(const VideoSnapshot& snapshot, uint8_t index) {
  const uint8_t* entry = snapshot.dac.data() + (index & snapshot.pel_mask) * 3;
  auto expand = [](uint8_t value) {
    return static_cast<uint32_t>(((value & 0x3F) << 2) | ((value & 0x3F) >> 4));
  };
  return (expand(entry[0]) << 16) | (expand(entry[1]) << 8) | expand(entry[2]);
}

uint16_t StartAddress(const VideoSnapshot& snapshot) {
  return static_cast<uint16_t>((snapshot.crtc[0x0C] << 8) | snapshot.crtc[0x0D]);
}

// Font block selected by the character map register for attribute bit 3 set (map A) or clear (map
// B).
uint8_t CharacterMap(uint8_t map_select, bool attribute_bit3) {
  if (attribute_bit3)
    return static_cast<uint8_t>(((map_select >> 3) & 0x04) | ((map_select >> 2) & 0x03));
  return static_cast<uint8_t>(((map_select >> 2) & 0x04) | (map_select & 0x03));
}

void RenderText(const VideoSnapshot& snapshot, VideoFrame& frame) {
  const uint16_t columns = snapshot.layout.width;
  const uint16_t rows = snapshot.layout.height;
  const int cell_width = (snapshot.sequencer[1] & 0x01) ? 8 : 9;
  const int cell_height = (snapshot.crtc[0x09] & 0x1F) + 1;
  frame.width = static_cast<uint16_t>(columns * cell_width);
  frame.height = static_cast<uint16_t>(rows * cell_height);
  frame.pixels.assign(size_t{frame.width} * frame.height, 0);

  std::array<uint32_t, 16> colours{};
  const uint8_t colour_select = static_cast<uint8_t>((snapshot.attribute[0x14] & 0x0C) << 4);
  for (int index = 0; index < 16; ++index) {
    colours[index] = DacColour(
        snapshot, static_cast<uint8_t>(colour_select | (snapshot.attribute[index] & 0x3F)));
  }
  const uint8_t mode_control = snapshot.attribute[0x10];
  const bool blink_enabled = (mode_control & kAttributeBlink) != 0;
  const bool line_graphics = (mode_control & kAttributeLineGraphics) != 0;
  // The VGA blinks the cursor every 8 frames and blinking characters every 16.
  const MachineTime frame_number = snapshot.time / kVideoFrameNs;
  const bool cursor_phase_on = ((frame_number >> 3) & 1) == 0;
  const bool blink_phase_on = ((frame_number >> 4) & 1) == 0;

  const int cursor_start = snapshot.crtc[0x0A] & 0x1F;
  const int cursor_end = std::min(snapshot.crtc[0x0B] & 0x1F, cell_height - 1);
  const bool cursor_enabled = (snapshot.crtc[0x0A] & 0x20) == 0 && cursor_phase_on;
  const int cursor_cell =
      ((snapshot.crtc[0x0E] << 8) | snapshot.crtc[0x0F]) - StartAddress(snapshot);

  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t cell = size_t(row) * columns + column;
      const uint8_t character = snapshot.screen[cell * 2];
      const uint8_t attribute = snapshot.screen[cell * 2 + 1];
      uint32_t foreground = colours[attribute & 0x0F];
      const uint32_t background = colours[blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4];
      if (blink_enabled && (attribute & 0x80) && !blink_phase_on) foreground = background;
      const uint8_t block = CharacterMap(snapshot.sequencer[3], (attribute & 0x08) != 0);
      const uint8_t* glyph =
          snapshot.fonts.data() + VideoCard::FontBlockOffset(block) + character * 32;
      const bool extend_ninth = line_graphics && character >= 0xC0 && character <= 0xDF;
      const bool has_cursor = cursor_enabled && int(cell) == cursor_cell;
      for (int line = 0; line < cell_height; ++line) {
        uint16_t bits = static_cast<uint16_t>(glyph[line] << 1);
        if (extend_ninth && (glyph[line] & 1)) bits |= 1;
        if (has_cursor && line >= cursor_start && line <= cursor_end) bits = 0x1FF;
        uint32_t* out = frame.pixels.data() + size_t(row * cell_height + line) * frame.width +
                        column * cell_width;
        for (int x = 0; x < cell_width; ++x)
          out[x] = (bits & (0x100 >> x)) ? foreground : background;
      }
    }
  }
}

void RenderGraphics(const VideoSnapshot& snapshot, VideoFrame& frame) {
  const DisplayLayout& layout = snapshot.layout;
  frame.width = layout.width;
  frame.height = layout.height;
  frame.pixels.assign(size_t{frame.width} * frame.height, 0);
  std::array<uint32_t, 256> palette{};
  if (layout.format == DisplayFormat::kIndexed8) {
    for (int index = 0; index < 256; ++index)
      palette[index] = DacColour(snapshot, static_cast<uint8_t>(index));
  }
  auto scale5 = [](uint32_t value) { return (value << 3) | (value >> 2); };
  auto scale6 = [](uint32_t value) { return (value << 2) | (value >> 4); };
  for (size_t y = 0; y < layout.height; ++y) {
    const uint8_t* line = snapshot.screen.data() + y * layout.bytes_per_line;
    uint32_t* out = frame.pixels.data() + y * frame.width;
    for (size_t x = 0; x < layout.width; ++x) {
      switch (layout.format) {
        case DisplayFormat::kIndexed8:
          out[x] = palette[line[x]];
          break;
        case DisplayFormat::kDirect15: {
          const uint32_t value = line[x * 2] | (line[x * 2 + 1] << 8);
          out[x] = (scale5((value >> 10) & 31) << 16) | (scale5((value >> 5) & 31) << 8) |
                   scale5(value & 31);
          break;
        }
        case DisplayFormat::kDirect16: {
          const uint32_t value = line[x * 2] | (line[x * 2 + 1] << 8);
          out[x] = (scale5((value >> 11) & 31) << 16) | (scale6((value >> 5) & 63) << 8) |
                   scale5(value & 31);
          break;
        }
        case DisplayFormat::kDirect24:
          out[x] =
              (uint32_t{line[x * 3 + 2]} << 16) | (uint32_t{line[x * 3 + 1]} << 8) | line[x * 3];
          break;
        case DisplayFormat::kText:
          break;
      }
    }
  }
}

}  // namespace

VideoSnapshotPtr CaptureVideoSnapshot() {
  Machine& machine = Machine::Current();
  VideoCard& card = CurrentVideoCard();
  VideoSnapshotPtr snapshot(new VideoSnapshot);
  snapshot->time = machine.clock().Now();
  snapshot->layout = card.layout();
  snapshot->dac = card.dac();
  snapshot->pel_mask = card.pel_mask();
  snapshot->attribute = card.attribute();
  snapshot->crtc = card.crtc();
  snapshot->sequencer = card.sequencer();
  const DisplayLayout& layout = snapshot->layout;
  if (layout.format == DisplayFormat::kText) {
    // The text buffer wraps at 32 KiB, as the card's text memory does.
    const size_t bytes = size_t{layout.width} * layout.height * 2;
    snapshot->screen.resize(bytes);
    const uint32_t start = uint32_t{StartAddress(*snapshot)} * 2;
    const uint8_t* text = machine.memory() + kTextBufferAddress;
    for (size_t offset = 0; offset < bytes; ++offset) {
      snapshot->screen[offset] = text[(start + offset) % kTextBufferBytes];
    }
    snapshot->fonts.assign(card.font_memory().begin(), card.font_memory().end());
  } else {
    const size_t bytes =
        std::min<size_t>(size_t{layout.bytes_per_line} * layout.height, kVideoMemoryBytes);
    snapshot->screen.assign(size_t{layout.bytes_per_line} * layout.height, 0);
    std::memcpy(snapshot->screen.data(), card.video_memory().data(), bytes);
  }
  return snapshot;
}

MachineTime VideoSnapshotTime(const VideoSnapshot& snapshot) { return snapshot.time; }

void RenderVideoSnapshot(const VideoSnapshot& snapshot, VideoFrame& frame) {
  if (snapshot.layout.format == DisplayFormat::kText) {
    RenderText(snapshot, frame);
  } else {
    RenderGraphics(snapshot, frame);
  }
}

void RenderVideoFrame(VideoFrame& frame) { RenderVideoSnapshot(*CaptureVideoSnapshot(), frame); }

}  // namespace pc
