#include "tools/ripconvert/ripconvert.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/host/cp437.h"
#include "platform/machine.h"
#include "platform/memory.h"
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
  std::vector<std::string> lines;
  for (int row = 0; row < kRipRows; ++row) {
    std::string characters;
    for (int column = 0; column < kRipColumns; ++column) {
      const std::size_t index = (static_cast<std::size_t>(row) * kRipColumns + column) * 2;
      const uint8_t character = index < cells.size() ? cells[index] : 0;
      characters.push_back(static_cast<char>(character == 0 ? ' ' : character));
    }
    characters.erase(characters.find_last_not_of(' ') + 1);
    lines.push_back(pc::host::Cp437ToUtf8(characters));
  }
  return lines;
}

pc::VideoFrame RenderRip(std::span<const uint8_t> cells) {
  pc::MachineSettings settings;
  settings.front_end = pc::FrontEnd::kHeadless;
  settings.stepped_clock = true;
  settings.card_installed = false;
  settings.audio_enabled = false;
  pc::Machine machine(settings);
  SetTextRows(50);
  VideoSetBlink(false);
  VideoSetCursorShape(0x20, 0);
  std::memcpy(FarPtr(0xB800, 0), cells.data(), std::min(cells.size(), kRipBytes));
  pc::VideoFrame frame;
  pc::RenderVideoFrame(frame);
  return frame;
}
