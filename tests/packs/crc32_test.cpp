#include "packs/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Crc32, PublishedCheckValueWithStandardConventions) {
  constexpr std::string_view kDigits = "123456789";
  const uint32_t crc =
      Crc32Update(0xFFFFFFFFu, kDigits.data(), static_cast<uint16_t>(kDigits.size()));
  EXPECT_EQ(crc ^ 0xFFFFFFFFu, 0xCBF43926u);
}

TEST(Crc32, SplitUpdatesEqualOneUpdate) {
  std::vector<uint8_t> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  const uint32_t whole = Crc32UpdateBytes(PackCrcSeed, bytes);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                std::size_t{65535}, std::size_t{69999}}) {
    const uint32_t first = Crc32UpdateBytes(PackCrcSeed, std::span(bytes).first(cut));
    EXPECT_EQ(Crc32UpdateBytes(first, std::span(bytes).subspan(cut)), whole) << "cut at " << cut;
  }
  uint32_t pieces = PackCrcSeed;
  for (std::size_t at = 0; at < bytes.size(); at += 4096) {
    pieces = Crc32Update(pieces, bytes.data() + at,
                         static_cast<uint16_t>(std::min<std::size_t>(4096, bytes.size() - at)));
  }
  EXPECT_EQ(pieces, whole);
}

TEST(Crc32, ZeroLengthLeavesRegister) {
  EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 0), 0x12345678u);
  EXPECT_EQ(Crc32Update(PackCrcSeed, "x", 0), PackCrcSeed);
}

// The pack check starts from a seed of its own: over the nine digits the
// register ends at 8F7FFA34h (worked out apart from the program, bit by bit),
// where the standard all-ones start ends at 340BC6D9h.
TEST(Crc32, PackSeedIsNotTheStandardStart) {
  constexpr std::string_view kDigits = "123456789";
  EXPECT_EQ(Crc32Update(PackCrcSeed, kDigits.data(), 9), 0x8F7FFA34u);
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, kDigits.data(), 9), 0x340BC6D9u);
}

}  // namespace
