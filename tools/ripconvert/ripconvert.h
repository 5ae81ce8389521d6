#pragma once
// .RIP screenshots (the 80x50 colour text screen: 8000 bytes of character and
// attribute pairs, row by row) turned into a picture through the virtual PC's
// own text renderer, and into UTF-8 text.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/video/video_frame.h"

constexpr std::size_t kRipBytes = 8000;
constexpr int kRipColumns = 80;
constexpr int kRipRows = 50;

// The file's bytes; false with the reason when it cannot be read or is not 8000 bytes long.
bool ReadRipFile(const std::string& path, std::vector<uint8_t>& cells, std::string& error);

// The screen's rows as UTF-8, each without its trailing blanks; characters
// as the VGA shows them (01h is a smiling face, 0 a blank).
std::vector<std::string> RipTextLines(std::span<const uint8_t> cells);

// The screen as the player showed it: the 50-row text mode with blinking off
// (bright backgrounds) and no cursor, 720x400 pixels.
pc::VideoFrame RenderRip(std::span<const uint8_t> cells);
