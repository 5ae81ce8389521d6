/*
 * Checks that the generator stays within its range and repeats its sequence after the same seed.
 */
#include "support/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(Random, DrawsStayBelowTheRangeAndReachEveryValue) {
  struct Case {
    uint32_t seed;
    uint32_t range;
  };
  const std::vector<Case> cases = {
      {0, 3}, {0xFFFFFFFFu, 3}, {0x12345678u, 3}, {7, 1}, {0x80000000u, 10}, {42, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SetRandomSeed(c.seed);
    std::set<uint32_t> seen;
    for (int draw = 0; draw < 300; ++draw) {
      const uint32_t value = Random(c.range);
      ASSERT_LT(value, c.range) << "seed " << c.seed << " range " << c.range;
      seen.insert(value);
    }
    // Full coverage is asked of small ranges only: 300 draws can reach all of 10 values but not of
    // four billion.
    if (c.range <= 10) {
      EXPECT_EQ(seen.size(), c.range) << "seed " << c.seed;
    }
  }
  // A range of 0 leaves no value below it; the answer is 0.
  EXPECT_EQ(Random(0), 0u);
}

TEST(Random, SameSeedSameSequence) {
  SetRandomSeed(1997);
  std::vector<uint32_t> first;
  for (int draw = 0; draw < 20; ++draw) first.push_back(Random(1000));
  SetRandomSeed(1997);
  for (int draw = 0; draw < 20; ++draw)
    EXPECT_EQ(Random(1000), first[static_cast<std::size_t>(draw)]) << draw;
  // Even a neighbouring seed must give another sequence.
  SetRandomSeed(1998);
  std::vector<uint32_t> other;
  for (int draw = 0; draw < 20; ++draw) other.push_back(Random(1000));
  EXPECT_NE(other, first);
}

}  // namespace
