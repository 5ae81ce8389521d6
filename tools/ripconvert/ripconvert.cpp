#include "tools/ripconvert/ripconvert.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/text_screen.h"
#include "platform/video/video.h"
#include "support/textout.h"

bool ReadRipFile(const std::string& path, std::vector<uint8_t>& cells, std::string& error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    error = "cannot open " + path;
    return false;
  }
  cells.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    error = "cannot read " + path;
    return false;
  }
  if (cells.size() != kRipBytes) {
    error = path + " holds " + std::to_string(cells.size()) +
            " bytes; a text screenshot holds 8000 (80x50 characters and attributes)";
    return false;
  }
  return true;
}

std::vector<std::string> RipTextLines(std::span<const uint8_t> cells) {
  return pc::TextCellLines(cells, kRipColumns, kRipRows);
}

pc::VideoFrame RenderRip(std::span<const uint8_t> cells) {
  pc::Machine machine(pc::SteppedSettings({.card_installed = false}));
  SetTextRows(50);
  VideoSetBlink(false);
  VideoSetCursorShape(0x20, 0);
  std::memcpy(FarPtr(0xB800, 0), cells.data(), std::min(cells.size(), kRipBytes));
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  return frame;
}
