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

// Holds copies and no pointers into the card, so a snapshot stays valid after the card changes. A
// field added here that affects how text looks must also be compared in SameTextLook, or partial
// redraws would leave stale cells.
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

// Defined here because VideoSnapshot is incomplete in the header, and delete needs the complete
// type to run the destructors of its vectors.
void VideoSnapshotDeleter::operator()(VideoSnapshot* snapshot) const { delete snapshot; }

namespace {

constexpr uint32_t kTextBufferAddress = 0xB8000;
constexpr uint32_t kTextBufferBytes = 0x8000;

// The PEL mask is applied to the index before the lookup. Each 6-bit component grows to 8 bits by
// repeating its top two bits at the bottom, so full intensity reaches full white: 63 gives 252 | 3
// = 255, and 42 gives 168 | 2 = 170.
uint32_t DacColour(const VideoSnapshot& snapshot, uint8_t index) {
  const uint8_t* entry = snapshot.dac.data() + (index & snapshot.pel_mask) * 3;
  auto expand = [](uint8_t value) {
    return static_cast<uint32_t>(((value & 0x3F) << 2) | ((value & 0x3F) >> 4));
  };
  return (expand(entry[0]) << 16) | (expand(entry[1]) << 8) | expand(entry[2]);
}

// Counted in character cells, not bytes; CaptureVideoSnapshot doubles it to get a byte offset.
uint16_t StartAddress(const VideoSnapshot& snapshot) {
  return static_cast<uint16_t>((snapshot.crtc[0x0C] << 8) | snapshot.crtc[0x0D]);
}

// Font block selected by the character map register for attribute bit 3 set (map A) or clear (map
// B).
uint8_t CharacterMap(uint8_t map_select, bool attribute_bit3) {
  // The block number's high bit is stored apart from its two low bits: bit 5 with bits 3-2 for map
  // A, bit 4 with bits 1-0 for map B. A register value of 24h gives block 5 for map A and block 0
  // for map B.
  if (attribute_bit3)
    return static_cast<uint8_t>(((map_select >> 3) & 0x04) | ((map_select >> 2) & 0x03));
  return static_cast<uint8_t>(((map_select >> 2) & 0x04) | (map_select & 0x03));
}

// What every cell of a text screen is drawn with.
struct TextLook {
  int cell_width = 9;
  int cell_height = 16;
  std::array<uint32_t, 16> colours{};
  bool blink_enabled = false;
  bool line_graphics = false;
  bool blink_phase_on = true;
  bool cursor_enabled = false;
  int cursor_start = 0;
  int cursor_end = 0;
  // Position relative to the first cell on screen. A value below zero or past the last cell
  // matches no cell, so the cursor is then not drawn.
  int cursor_cell = -1;
};

TextLook TextLookOf(const VideoSnapshot& snapshot) {
  TextLook look;
  look.cell_width = (snapshot.sequencer[1] & 0x01) ? 8 : 9;
  // The register holds the cell height minus one: 0Fh gives 16 lines. The 5-bit mask limits the
  // height to 1..32, which keeps glyph reads inside the 32 bytes of a character.
  look.cell_height = (snapshot.crtc[0x09] & 0x1F) + 1;
  // Colour select bits 2-3 become bits 6-7 of the DAC index and the palette register supplies the
  // low six. Colour select 04h with palette value 3Fh reads DAC entry 7Fh.
  const uint8_t colour_select = static_cast<uint8_t>((snapshot.attribute[0x14] & 0x0C) << 4);
  for (int index = 0; index < 16; ++index) {
    look.colours[index] = DacColour(
        snapshot, static_cast<uint8_t>(colour_select | (snapshot.attribute[index] & 0x3F)));
  }
  const uint8_t mode_control = snapshot.attribute[0x10];
  look.blink_enabled = (mode_control & kAttributeBlink) != 0;
  look.line_graphics = (mode_control & kAttributeLineGraphics) != 0;
  // The VGA blinks the cursor every 8 frames and blinking characters every 16.
  const MachineTime frame_number = snapshot.time / kVideoFrameNs;
  // Derived from machine time alone, so the same snapshot renders the same way each time.
  // Characters show in frames 0-15 and hide in 16-31; the cursor below shows in frames 0-7 and
  // hides in 8-15.
  look.blink_phase_on = ((frame_number >> 4) & 1) == 0;
  look.cursor_start = snapshot.crtc[0x0A] & 0x1F;
  // The end is clamped to the last line of the cell but the start is not. A start below the end
  // line, such as 14 with an end of 13, gives a cursor with no lines.
  look.cursor_end = std::min(snapshot.crtc[0x0B] & 0x1F, look.cell_height - 1);
  // Bit 5 of the cursor start register turns the cursor off whatever the blink phase.
  look.cursor_enabled = (snapshot.crtc[0x0A] & 0x20) == 0 && ((frame_number >> 3) & 1) == 0;
  // Both addresses count cells: a cursor at 0052h on a screen starting at 0050h is in cell 2.
  look.cursor_cell = ((snapshot.crtc[0x0E] << 8) | snapshot.crtc[0x0F]) - StartAddress(snapshot);
  return look;
}

// Whether two text screens draw every cell the same way: the same size,
// colours, registers, fonts and blink phases, so that only cells whose
// character or attribute changed look different.
bool SameTextLook(const VideoSnapshot& a, const VideoSnapshot& b) {
  // Comparing the whole CRTC array means that a moved cursor or a scrolled start address forces a
  // full redraw. That is needed because the cell comparison sees characters and attributes but not
  // the cursor. Equal screen sizes let UpdateTextCells index both buffers with one offset.
  if (a.layout.format != DisplayFormat::kText || b.layout.format != DisplayFormat::kText ||
      a.layout.width != b.layout.width || a.layout.height != b.layout.height ||
      a.screen.size() != b.screen.size() || a.dac != b.dac || a.pel_mask != b.pel_mask ||
      a.attribute != b.attribute || a.crtc != b.crtc || a.sequencer != b.sequencer ||
      a.fonts != b.fonts) {
    return false;
  }
  // Times are not compared directly, just the phases derived from them: with all else equal,
  // frames 3 and 5 look the same, while 7 and 8 differ in the cursor.
  const TextLook look_a = TextLookOf(a);
  const TextLook look_b = TextLookOf(b);
  return look_a.blink_phase_on == look_b.blink_phase_on &&
         look_a.cursor_enabled == look_b.cursor_enabled;
}

// Draws one complete cell, background included, so it can overwrite old contents. The frame must
// already have the size that RenderText gives it for this layout and cell size.
void DrawCell(const VideoSnapshot& snapshot, const TextLook& look, int row, int column,
              VideoFrame& frame) {
  const size_t cell = size_t(row) * snapshot.layout.width + column;
  const uint8_t character = snapshot.screen[cell * 2];
  const uint8_t attribute = snapshot.screen[cell * 2 + 1];
  uint32_t foreground = look.colours[attribute & 0x0F];
  // With blinking enabled, attribute bit 7 means blink and leaves three bits of background.
  // Attribute 9Eh is then yellow-index 14 on colour 1, blinking; with blinking disabled it is 14
  // on colour 9.
  const uint32_t background =
      look.colours[look.blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4];
  if (look.blink_enabled && (attribute & 0x80) && !look.blink_phase_on) foreground = background;
  // Attribute bit 3 has two effects: it is part of the foreground index above and it picks the
  // font map here. When both maps select the same block, just the colour changes.
  const uint8_t block = CharacterMap(snapshot.sequencer[3], (attribute & 0x08) != 0);
  const uint8_t* glyph = snapshot.fonts.data() + VideoCard::FontBlockOffset(block) + character * 32;
  const bool extend_ninth = look.line_graphics && character >= 0xC0 && character <= 0xDF;
  const bool has_cursor = look.cursor_enabled && int(cell) == look.cursor_cell;
  for (int line = 0; line < look.cell_height; ++line) {
    // The glyph's eight pixels move to bits 8-1, leaving bit 0 for the ninth column. A glyph row
    // FFh becomes 1FEh, with a background gap on the right; the line-drawing characters copy their
    // last pixel into bit 0 (1FFh) so that horizontal lines join. Cells 8 pixels wide never test
    // bit 0.
    uint16_t bits = static_cast<uint16_t>(glyph[line] << 1);
    if (extend_ninth && (glyph[line] & 1)) bits |= 1;
    if (has_cursor && line >= look.cursor_start && line <= look.cursor_end) bits = 0x1FF;
    uint32_t* out = frame.pixels.data() + size_t(row * look.cell_height + line) * frame.width +
                    column * look.cell_width;
    for (int x = 0; x < look.cell_width; ++x)
      out[x] = (bits & (0x100 >> x)) ? foreground : background;
  }
}

void RenderText(const VideoSnapshot& snapshot, VideoFrame& frame) {
  const TextLook look = TextLookOf(snapshot);
  frame.width = static_cast<uint16_t>(snapshot.layout.width * look.cell_width);
  frame.height = static_cast<uint16_t>(snapshot.layout.height * look.cell_height);
  frame.pixels.assign(size_t{frame.width} * frame.height, 0);
  for (int row = 0; row < snapshot.layout.height; ++row) {
    for (int column = 0; column < snapshot.layout.width; ++column) {
      DrawCell(snapshot, look, row, column, frame);
    }
  }
}

// Only the cells whose character or attribute differ from previous's.
void UpdateTextCells(const VideoSnapshot& snapshot, const VideoSnapshot& previous,
                     VideoFrame& frame, FrameChanges& changes) {
  // One look serves both snapshots, because UpdateVideoFrame calls this after SameTextLook has
  // accepted them.
  const TextLook look = TextLookOf(snapshot);
  for (int row = 0; row < snapshot.layout.height; ++row) {
    for (int column = 0; column < snapshot.layout.width; ++column) {
      const size_t at = (size_t(row) * snapshot.layout.width + column) * 2;
      if (snapshot.screen[at] == previous.screen[at] &&
          snapshot.screen[at + 1] == previous.screen[at + 1]) {
        continue;
      }
      DrawCell(snapshot, look, row, column, frame);
      const auto first = static_cast<uint16_t>(column * look.cell_width);
      const auto end = static_cast<uint16_t>(first + look.cell_width);
      for (int line = 0; line < look.cell_height; ++line) {
        const size_t y = size_t(row) * look.cell_height + line;
        // Equal bounds mean nothing is recorded for this row yet, so the first changed cell must
        // set both; taking the minimum with the initial 0 would stretch the range to the left
        // edge. Later cells widen it: changes in columns 2 and 5 of 9-pixel cells give 18 to 54,
        // including the unchanged cells between.
        if (changes.first[y] == changes.end[y]) {
          changes.first[y] = first;
          changes.end[y] = end;
        } else {
          changes.first[y] = std::min(changes.first[y], first);
          changes.end[y] = std::max(changes.end[y], end);
        }
      }
    }
  }
}

void RenderGraphics(const VideoSnapshot& snapshot, VideoFrame& frame) {
  const DisplayLayout& layout = snapshot.layout;
  frame.width = layout.width;
  frame.height = layout.height;
  frame.pixels.assign(size_t{frame.width} * frame.height, 0);
  // Converted once per frame, so each 8-bit pixel costs a table lookup instead of a DAC
  // conversion.
  std::array<uint32_t, 256> palette{};
  if (layout.format == DisplayFormat::kIndexed8) {
    for (int index = 0; index < 256; ++index)
      palette[index] = DacColour(snapshot, static_cast<uint8_t>(index));
  }
  // Repeating the top bits at the bottom maps the full range onto 0..255: scale5 turns 31 into 255
  // and 16 into 132, and scale6 turns 63 into 255.
  auto scale5 = [](uint32_t value) { return (value << 3) | (value >> 2); };
  auto scale6 = [](uint32_t value) { return (value << 2) | (value >> 4); };
  for (size_t y = 0; y < layout.height; ++y) {
    // Source rows advance by bytes_per_line, which may exceed the visible width; host rows are
    // packed to the frame width.
    const uint8_t* line = snapshot.screen.data() + y * layout.bytes_per_line;
    uint32_t* out = frame.pixels.data() + y * frame.width;
    for (size_t x = 0; x < layout.width; ++x) {
      switch (layout.format) {
        case DisplayFormat::kIndexed8: out[x] = palette[line[x]]; break;
        case DisplayFormat::kDirect15: {
          // Pixels are little-endian words. In this format 7C00h has red 31 and becomes FF0000h.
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
        // RenderVideoSnapshot sends text to RenderText, so this case just completes the switch.
        case DisplayFormat::kText: break;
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
  // The layout decides below which memory is copied and how much of it.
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
    // Two bytes per cell, computed in 32 bits because a start address of 8000h or more would
    // overflow 16. From cell 3FFFh the first pair comes from bytes 7FFEh and 7FFFh, and the next
    // one wraps to byte 0.
    const uint32_t start = uint32_t{StartAddress(*snapshot)} * 2;
    const uint8_t* text = machine.memory() + kTextBufferAddress;
    for (size_t offset = 0; offset < bytes; ++offset) {
      snapshot->screen[offset] = text[(start + offset) % kTextBufferBytes];
    }
    snapshot->fonts.assign(card.font_memory().begin(), card.font_memory().end());
  } else {
    // The copy stops at the end of video memory, while the buffer keeps the full layout size
    // filled with zeros. Rows beyond the memory therefore read as zero instead of running off the
    // buffer.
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

bool FrameChanges::Any() const {
  if (resized) return true;
  for (size_t row = 0; row < first.size(); ++row) {
    if (first[row] != end[row]) return true;
  }
  return false;
}

// The frame must really hold previous's rendering: on the short path unchanged cells are not
// touched, so any other contents would remain visible.
void UpdateVideoFrame(const VideoSnapshot& snapshot, const VideoSnapshot* previous,
                      VideoFrame& frame, FrameChanges& changes) {
  const bool known = previous != nullptr && !frame.pixels.empty();
  if (known && SameTextLook(snapshot, *previous)) {
    changes.resized = false;
    changes.first.assign(frame.height, 0);
    changes.end.assign(frame.height, 0);
    UpdateTextCells(snapshot, *previous, frame, changes);
    return;
  }
  std::vector<uint32_t> before;
  // Takes the old pixels without copying them. The old size must be saved too before rendering
  // overwrites it.
  before.swap(frame.pixels);
  const uint16_t width_before = frame.width;
  const uint16_t height_before = frame.height;
  RenderVideoSnapshot(snapshot, frame);
  changes.first.assign(frame.height, 0);
  changes.end.assign(frame.height, 0);
  // Unequal sizes must be caught here, since the row comparison below indexes the old pixels with
  // the new width.
  changes.resized = !known || frame.width != width_before || frame.height != height_before;
  for (size_t y = 0; y < frame.height; ++y) {
    const uint32_t* now = frame.pixels.data() + y * frame.width;
    if (changes.resized) {
      changes.end[y] = frame.width;
      continue;
    }
    const uint32_t* then = before.data() + y * frame.width;
    size_t first = 0;
    while (first < frame.width && now[first] == then[first]) ++first;
    // An unchanged row keeps its empty 0 to 0 range.
    if (first == frame.width) continue;
    // The pixel at first is known to differ, so this scan stops with end above first. Changes at
    // columns 3 and 9 give the range 3 to 10.
    size_t end = frame.width;
    while (end > first && now[end - 1] == then[end - 1]) --end;
    changes.first[y] = static_cast<uint16_t>(first);
    changes.end[y] = static_cast<uint16_t>(end);
  }
}

}  // namespace pc
