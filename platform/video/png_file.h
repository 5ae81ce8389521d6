#pragma once
// Screenshots: a rendered frame as a PNG file (machine scripts, tests, tools).
#include <string>

#include "platform/video/video_frame.h"

namespace pc {

// Writes a frame as an 8-bit RGB PNG. False (and nothing left behind) on failure.
bool SavePng(const std::string& path, const VideoFrame& frame);

}  // namespace pc
