#include "survey/disks.h"

#include "platform/board/bios.h"
#include "platform/input/keyboard.h"
#include "platform/machine/ports.h"
#include "support/format.h"

namespace {

constexpr uint16_t kData = 0x1F0;
constexpr uint16_t kDriveHead = 0x1F6;
constexpr uint16_t kCommandStatus = 0x1F7;
constexpr uint8_t kIdentify = 0xEC;
// Ready, seek complete, data request and the index mark.
constexpr uint8_t kAnswered = 0x5A;
constexpr int kMaxPolls = 50000;
// The keyboard is asked every this many polls; asking every time would let
// each poll wait for an idle keyboard.
constexpr int kPollsPerKeyCheck = 256;

}  // namespace

uint8_t BiosHardDiskCount() { return pc::BdaRead8(pc::bda::kHardDiskCount); }

std::array<uint16_t, 256> ReadIdentify(uint8_t disk) {
  PortOut8(kDriveHead, static_cast<uint8_t>((disk - 1) * 16 + 0xA0));
  PortOut8(kCommandStatus, kIdentify);
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (PortIn8(kCommandStatus) == kAnswered) break;
    if (poll % kPollsPerKeyCheck == kPollsPerKeyCheck - 1 && KeyAvailable()) break;
  }
  std::array<uint16_t, 256> words{};
  for (uint16_t& word : words) word = PortIn16(kData);
  return words;
}

std::string IdentifyText(const std::array<uint16_t, 256>& words, int first, int count) {
  std::string text;
  for (int index = first; index < first + count; ++index) {
    text += static_cast<char>(words[index] >> 8);
    text += static_cast<char>(words[index] & 0xFF);
  }
  return Trim(text);
}

IdentifiedDisk IdentifyDisk(uint8_t disk) {
  const std::array<uint16_t, 256> words = ReadIdentify(disk);
  IdentifiedDisk identity;
  identity.cylinders = words[1];
  identity.heads = words[3];
  identity.sectors_per_track = words[6];
  identity.firmware = IdentifyText(words, 23, 4);
  identity.model = IdentifyText(words, 27, 20);
  return identity;
}
