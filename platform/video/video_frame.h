#pragma once
// Frames for the host: the renderer that turns the video card's state into
// host pixels for every front end, and the snapshots it draws from.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/clock.h"

namespace pc {

// Host pixels, 0x00RRGGBB, row by row. Text modes are drawn in 9-pixel
// character cells as the VGA shows them (720x400 for 80 columns), graphics
// modes at their own resolution; a front end shows either at 4:3.
struct VideoFrame {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint32_t> pixels;
};

// Everything a frame is drawn from, copied out of the card with the processor
// held, so drawing can happen on another thread afterwards.
struct VideoSnapshot;
struct VideoSnapshotDeleter {
  void operator()(VideoSnapshot* snapshot) const;
};
using VideoSnapshotPtr = std::unique_ptr<VideoSnapshot, VideoSnapshotDeleter>;

// Caller holds the processor.
VideoSnapshotPtr CaptureVideoSnapshot();
// The machine time the snapshot was taken at.
MachineTime VideoSnapshotTime(const VideoSnapshot& snapshot);
// Any thread. Blinking (cursor and attribute) follows the snapshot's machine time.
void RenderVideoSnapshot(const VideoSnapshot& snapshot, VideoFrame& frame);
// Both at once (tests, the harness, screenshots).
void RenderVideoFrame(VideoFrame& frame);

// Which pixels an update changed: for each pixel row, the columns first to
// end - 1 (first == end: none); resized: the frame's size changed (or nothing
// was known before), so all of it is new.
struct FrameChanges {
  std::vector<uint16_t> first;
  std::vector<uint16_t> end;
  bool resized = false;
  bool Any() const;
};

// Renders snapshot into frame, which holds the rendering of previous (null:
// nothing known yet), and says what changed. A text screen drawn with the
// same fonts, colours, registers and blink phases as previous is redrawn
// only in the cells whose character or attribute differ, so that a screen
// where a few fields change costs little; anything else is drawn whole and
// compared row by row with what frame held.
void UpdateVideoFrame(const VideoSnapshot& snapshot, const VideoSnapshot* previous,
                      VideoFrame& frame, FrameChanges& changes);

}  // namespace pc
