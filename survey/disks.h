#pragma once
// The hard disks on the primary IDE channel, as their IDENTIFY answers
// describe them.
#include <array>
#include <cstdint>
#include <string>

struct IdentifiedDisk {
  uint16_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors_per_track = 0;
  std::string model;     // trimmed
  std::string firmware;  // trimmed
};

// The BIOS's count of hard disks (0040:0075).
uint8_t BiosHardDiskCount();

// IDENTIFY of disk 1, 2, ... (master, slave): the command, a wait for the
// status 5Ah of at most 50000 polls that a waiting key (left unread) cuts
// short, then the 256 words, read whether the disk answered or not.
std::array<uint16_t, 256> ReadIdentify(uint8_t disk);
IdentifiedDisk IdentifyDisk(uint8_t disk);

// An IDENTIFY text: words first .. first + count - 1, each its high byte then
// its low byte, trimmed.
std::string IdentifyText(const std::array<uint16_t, 256>& words, int first, int count);
