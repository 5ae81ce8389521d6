/*
 * Emulates the registers of a VGA card as the program sees them through ports 3C0h to 3DFh. Most
 * register groups work in two steps: a write to an index port selects a register, and the data
 * port then reads or writes it, so the order of port accesses matters. The video BIOS changes the
 * same register arrays directly, without the ports. The input status is not stored but worked out
 * from the machine's clock, and a program that polls it in a loop is made to wait for the next
 * change.
 */
#include "platform/video/video_card.h"

#include <algorithm>

#include "platform/machine/devices.h"
#include "platform/machine/machine.h"
#include "platform/video/private/video_bios_internal.h"

namespace pc {

namespace {

// How late a waiting status poller may be woken and still step on from the
// change it last saw.
constexpr MachineTime kLateWakeNs = 2 * kNanosecondsPerMillisecond;

constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint16_t kAttributeReadPort = 0x3C1;
constexpr uint16_t kMiscOutputWritePort = 0x3C2;
constexpr uint16_t kSequencerIndexPort = 0x3C4;
constexpr uint16_t kSequencerDataPort = 0x3C5;
constexpr uint16_t kPelMaskPort = 0x3C6;
constexpr uint16_t kDacReadIndexPort = 0x3C7;  // read: DAC state
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kMiscOutputReadPort = 0x3CC;
constexpr uint16_t kGraphicsIndexPort = 0x3CE;
constexpr uint16_t kGraphicsDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kInputStatusPort = 0x3DA;

constexpr uint8_t kStatusBlanking = 0x01;
constexpr uint8_t kStatusRetrace = 0x08;

}  // namespace

VideoCard::VideoCard(Machine& machine)
    : machine_(machine),
      video_memory_(kVideoMemoryBytes),
      font_memory_(kFontMemoryBytes),
      ports_(0x3C0, 0x3DF, *this) {
  // The mode set run here clears font memory and maps bank 0, so both memories must already have
  // their full size.
  VideoBiosPowerOn(machine_, *this);
}

// The window points into video_memory_, which is freed right after this, so it is taken away from
// the machine first.
VideoCard::~VideoCard() { machine_.SetVideoWindow(nullptr); }

// A block takes 256 * 32 = 8192 bytes (2000h), so block 4 at 2000h begins exactly where block 0
// ends.
uint32_t VideoCard::FontBlockOffset(uint8_t block) {
  // Blocks 0-3 at 16 KiB steps, blocks 4-7 in the gaps between them.
  static constexpr uint32_t kOffsets[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                           0x2000, 0x6000, 0xA000, 0xE000};
  return kOffsets[block & 7];
}

bool VideoCard::MapBank(uint16_t bank) {
  if ((uint32_t{bank} + 1) * 0x10000 > video_memory_.size()) return false;
  // Bank 3, for example, puts bytes 30000h to 3FFFFh of video memory into the window.
  mapped_bank_ = bank;
  machine_.SetVideoWindow(video_memory_.data() + uint32_t{bank} * 0x10000);
  return true;
}

// Depends on the given time alone, so ReadInputStatus can ask for a moment other than now.
// Blanking lasts from its start line to the end of the frame; retrace covers only its own few
// lines.
uint8_t VideoCard::InputStatusAt(MachineTime time) {
  const auto line = static_cast<uint32_t>((time % kVideoFrameNs) / kVideoLineNs);
  uint8_t status = 0;
  if (line >= kVideoBlankStartLine) status |= kStatusBlanking;
  if (line >= kVideoRetraceStartLine && line < kVideoRetraceStartLine + kVideoRetraceLines)
    status |= kStatusRetrace;
  return status;
}

// Returns the first edge strictly after the given time, so a caller standing exactly on an edge
// gets the following one and always moves forward. The edges must stay in ascending order, since
// the first match is taken.
MachineTime VideoCard::NextStatusChangeAfter(MachineTime time) {
  const MachineTime frame_start = time - time % kVideoFrameNs;
  static constexpr uint32_t kEdgeLines[] = {kVideoBlankStartLine, kVideoRetraceStartLine,
                                            kVideoRetraceStartLine + kVideoRetraceLines,
                                            kVideoFrameLines};
  for (uint32_t line : kEdgeLines) {
    const MachineTime edge = frame_start + MachineTime{line} * kVideoLineNs;
    if (edge > time) return edge;
  }
  return frame_start + kVideoFrameNs;
}

uint8_t VideoCard::ReadInputStatus() {
  // Reading the status also sends the attribute controller back to its index state.
  attribute_expects_data_ = false;
  // A poller that waited for a change is woken a little late in real time
  // (about a millisecond); its next read steps on from the change it saw
  // rather than from now, so it meets every edge in turn, the two-line
  // retrace included, as a poll of the real register would.
  const MachineTime now = machine_.clock().Now();
  const bool steps_on =
      last_read_waited_ && now >= observed_time_ && now - observed_time_ <= kLateWakeNs;
  MachineTime time = steps_on ? observed_time_ : std::max(now, observed_time_);
  uint8_t status = InputStatusAt(time);
  last_read_waited_ = false;
  // Seeing the same status twice is taken as a polling loop, so the call waits for the next change
  // instead of letting the program spin. The first read has nothing to compare with, and reads
  // inside an interrupt return without waiting.
  if (status_read_before_ && status == last_status_ && !machine_.in_interrupt()) {
    time = NextStatusChangeAfter(time);
    machine_.WaitUntil(time);
    status = InputStatusAt(time);
    last_read_waited_ = true;
  }
  status_read_before_ = true;
  last_status_ = status;
  // Keeps the moment the status belongs to, not the moment of waking; the next read steps on from
  // it.
  observed_time_ = time;
  return status;
}

// Index and data share port 3C0h, and each write switches between the two. Reading the input
// status makes the next write an index again, so programs do that read first.
void VideoCard::WriteAttribute(uint8_t value) {
  if (!attribute_expects_data_) {
    // Bit 5 is kept for reading back, but only the low five bits select a register.
    attribute_index_ = value & 0x3F;
  } else if ((attribute_index_ & 0x1F) < attribute_.size()) {
    attribute_[attribute_index_ & 0x1F] = value;
  }
  // Switches even when the register does not exist, so that a bad index does not upset the order
  // of later writes.
  attribute_expects_data_ = !attribute_expects_data_;
}

uint8_t VideoCard::ReadPort8(uint16_t port) {
  switch (port) {
    case kAttributePort: return attribute_index_;
    case kAttributeReadPort:
      return (attribute_index_ & 0x1F) < attribute_.size() ? attribute_[attribute_index_ & 0x1F]
                                                           : 0;
    case kMiscOutputWritePort: return 0x10;  // input status 0: switch sense
    case kSequencerIndexPort: return sequencer_index_;
    case kSequencerDataPort:
      // The 3-bit index can go past the five sequencer registers; such reads give 0 and such
      // writes are dropped.
      return sequencer_index_ < sequencer_.size() ? sequencer_[sequencer_index_] : 0;
    case kPelMaskPort: return pel_mask_;
    case kDacReadIndexPort: return dac_reading_ ? 0x03 : 0x00;
    // The position counts single components, so it is divided by 3 to give the colour number,
    // which stays the same until all three have been written.
    case kDacWriteIndexPort: return static_cast<uint8_t>(dac_write_position_ / 3);
    case kDacDataPort: {
      const uint8_t value = dac_[dac_read_position_];
      dac_read_position_ = static_cast<uint16_t>((dac_read_position_ + 1) % dac_.size());
      return value;
    }
    case kMiscOutputReadPort: return misc_output_;
    case kGraphicsIndexPort: return graphics_index_;
    case kGraphicsDataPort:
      return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : 0;
    case kCrtcIndexPort: return crtc_index_;
    case kCrtcDataPort: return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0;
    case kInputStatusPort: return ReadInputStatus();
    // Ports in the range that have no register here read as FFh.
    default: return 0xFF;
  }
}

void VideoCard::WritePort8(uint16_t port, uint8_t value) {
  switch (port) {
    case kAttributePort: WriteAttribute(value); break;
    case kMiscOutputWritePort: misc_output_ = value; break;
    case kSequencerIndexPort: sequencer_index_ = value & 0x07; break;
    case kSequencerDataPort:
      if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value;
      break;
    case kPelMaskPort: pel_mask_ = value; break;
    case kDacReadIndexPort:
      // Reads and writes keep separate positions. Colour 5 starts at component 15, and three data
      // accesses take red, green and blue before moving on to colour 6.
      dac_read_position_ = static_cast<uint16_t>(value * 3);
      dac_reading_ = true;
      break;
    case kDacWriteIndexPort:
      dac_write_position_ = static_cast<uint16_t>(value * 3);
      dac_reading_ = false;
      break;
    case kDacDataPort:
      // The DAC is 6 bits wide: the top two bits of a value are dropped.
      dac_[dac_write_position_] = value & 0x3F;
      // After the blue of colour 255, position 767 wraps to 0, so a full palette can be sent
      // without setting the index again.
      dac_write_position_ = static_cast<uint16_t>((dac_write_position_ + 1) % dac_.size());
      break;
    case kGraphicsIndexPort: graphics_index_ = value & 0x0F; break;
    case kGraphicsDataPort:
      if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
      break;
    case kCrtcIndexPort: crtc_index_ = value & 0x1F; break;
    case kCrtcDataPort:
      if (crtc_index_ < crtc_.size()) crtc_[crtc_index_] = value;
      break;
    default: break;
  }
}

// Needs a current machine that already has its card. The power-on code runs inside the
// constructor, so it is handed the card instead.
VideoCard& CurrentVideoCard() { return *Machine::Current().devices().video; }

}  // namespace pc
