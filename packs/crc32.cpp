#include "packs/crc32.h"

#include <algorithm>
#include <cstddef>

uint32_t Crc32Update(uint32_t crc, const void* buffer, uint16_t length) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (uint16_t i = 0; i < length; ++i) crc = kCrc32Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32UpdateBytes(uint32_t crc, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 0xFFFF);
    crc = Crc32Update(crc, bytes.data(), static_cast<uint16_t>(piece));
    bytes = bytes.subspan(piece);
  }
  return crc;
}
