#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), table-driven, one
// byte at a time, as a bare update step: no inversion at either end, so a
// long stream is checksummed by feeding each result into the next call.
#include <array>
#include <cstdint>
#include <span>

namespace crc32_detail {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t index = 0; index < 256; ++index) {
    uint32_t value = index;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[index] = value;
  }
  return table;
}
}  // namespace crc32_detail

// Fixed when the program is built.
inline constexpr std::array<uint32_t, 256> kCrc32Table = crc32_detail::MakeTable();
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[255] == 0x2D02EF8Du);

// The starting register of the pack check; the pack builder uses the same one.
inline constexpr uint32_t PackCrcSeed = 0x4F524244u;

uint32_t Crc32Update(uint32_t crc, const void* buffer, uint16_t length);
// The same over a buffer of any length.
uint32_t Crc32UpdateBytes(uint32_t crc, std::span<const uint8_t> bytes);
