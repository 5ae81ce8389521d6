// Where samples go in the card's four 256 KiB banks.
#include <gtest/gtest.h>

#include <array>
#include <span>

#include "engine/loader.h"

namespace {

using engine::SampleRecord;
using Banks = std::array<uint32_t, 4>;
// Runs the two placement functions on bare sample records and bank counters, with no machine or
// module involved. Each counter holds the bytes used in one bank, and a placement sets the
// sample's address, may turn 16-bit data into 8-bit, and moves the counters on. The packed
// function keeps samples back to back across bank borders, while the XM one looks for a single
// bank with room first. Most cases are table rows run by CheckPlacements; the last test carries
// its counters from one sample to the next.
constexpr uint32_t kBank = 0x40000;

// The end is in bytes for both widths. The loop starts halfway, so a conversion to 8-bit that
// halves the end but forgets the loop would show.
SampleRecord Sample(uint32_t end, uint8_t bits = 0) {
  SampleRecord sample;
  sample.length = end;
  sample.end = end;
  sample.loop_start = end / 2;
  sample.sample_bits = bits;
  return sample;
}

// One sample placed over the given bank counters.
struct PlacementCase {
  const char* what;
  // Bytes already used in each bank; kBank means full.
  Banks before;
  uint32_t end;
  uint8_t bits;
  bool dma;
  bool placed;
  // Counted from the start of bank 0, so bank n begins at n * kBank. Not compared when the sample
  // is not placed.
  uint32_t address;
  // 0 is 8-bit, 1 is 16-bit and 2 is 16-bit data reduced to 8-bit.
  uint8_t bits_after;
  Banks after;
};

void CheckPlacements(std::span<const PlacementCase> cases,
                     void (*place)(SampleRecord&, bool, engine::CardBankUse&)) {
  for (const PlacementCase& c : cases) {
    // A copy for each case, because place changes the counters.
    Banks banks = c.before;
    SampleRecord sample = Sample(c.end, c.bits);
    place(sample, c.dma, banks);
    EXPECT_EQ(sample.placed, c.placed) << c.what;
    EXPECT_EQ(sample.silenced, !c.placed) << c.what;
    EXPECT_EQ(sample.sample_bits, c.bits_after) << c.what;
    if (c.placed) {
      EXPECT_EQ(sample.card_address, c.address) << c.what;
    }
    EXPECT_EQ(banks, c.after) << c.what;
  }
}

// An 8-bit sample takes one byte beyond its end and a 16-bit one two. From 101, a 16-bit sample of
// 100 bytes moves to the even address 102 and leaves the counter at 204. It may not cross a bank,
// so with 10 bytes left it moves on and the old bank counts as full. With 100 left in the last
// bank it needs 102, so it is halved to 50 + 1 bytes.
TEST(Placement, PackedSamplesGoBackToBack) {
  // clang-format off
  const PlacementCase cases[] = {
      {"first", {0, 0, 0, 0}, 100, 0, false, true, 0, 0, {101, 0, 0, 0}},
      {"odd total", {101, 0, 0, 0}, 101, 0, false, true, 101, 0, {203, 0, 0, 0}},
      {"dma rounds", {0, 0, 0, 0}, 100, 0, true, true, 0, 0, {128, 0, 0, 0}},
      {"straddles", {kBank - 10, 0, 0, 0}, 100, 0, false, true, kBank - 10, 0, {kBank, 91, 0, 0}},
      {"16-bit moves to the next bank", {kBank - 10, 0, 0, 0}, 100, 1, false, true, kBank, 1, {kBank, 102, 0, 0}},
      {"16-bit on an even address", {101, 0, 0, 0}, 100, 1, false, true, 102, 1, {204, 0, 0, 0}},
      {"16-bit larger than a bank: 8-bit", {10, 0, 0, 0}, 300 * 1024, 1, false, true, 10, 2, {150 * 1024 + 11, 0, 0, 0}},
      {"16-bit past the last bank: 8-bit", {kBank, kBank, kBank, kBank - 100}, 100, 1, false, true, 4 * kBank - 100, 2,
       {kBank, kBank, kBank, kBank - 49}},
      {"card full", {kBank, kBank, kBank, kBank - 50}, 100, 0, false, false, 0, 0, {kBank, kBank, kBank, kBank - 50}},
      {"empty sample", {10, 0, 0, 0}, 0, 0, false, false, 0, 0, {10, 0, 0, 0}},
  };
  // clang-format on
  CheckPlacements(cases, engine::PlaceSamplePacked);
}

// Both widths take two bytes beyond the end here. An 8-bit sample crosses banks only if no single
// bank can hold it; otherwise the gap it leaves stays free, as in the bank left at kBank - 50. DMA
// rounds the counter after placing: 3 + 12 = 15 becomes 32.
TEST(Placement, XmSamplesFillTheFirstBankWithRoom) {
  constexpr uint32_t k200k = 200 * 1024;
  // clang-format off
  const PlacementCase cases[] = {
      {"16-bit, exact room", {kBank - k200k - 2, 0, 0, 0}, k200k, 1, false, true, kBank - k200k - 2, 1, {kBank, 0, 0, 0}},
      {"16-bit, next bank", {kBank - k200k, 0, 0, 0}, k200k, 1, false, true, kBank, 1, {kBank - k200k, k200k + 2, 0, 0}},
      {"16-bit too big: 8-bit", {0, 0, 0, 0}, 300 * 1024, 1, false, true, 0, 2, {150 * 1024 + 2, 0, 0, 0}},
      {"8-bit, later bank", {kBank - 50, 0, 0, 0}, 100, 0, false, true, kBank, 0, {kBank - 50, 102, 0, 0}},
      {"8-bit across", {100, 0, 0, 0}, 300 * 1024, 0, false, true, 100, 0, {kBank, 300 * 1024 + 102 - kBank, 0, 0}},
      {"8-bit across two banks", {0, 0, 0, 0}, 600 * 1024, 0, false, true, 0, 0, {kBank, kBank, 600 * 1024 + 2 - 2 * kBank, 0}},
      {"no room", {kBank - 8, kBank - 8, kBank - 8, kBank - 8}, 100, 0, false, false, 0, 0, {kBank - 8, kBank - 8, kBank - 8, kBank - 8}},
      {"dma rounds every bank", {3, 0, 0, 0}, 10, 0, true, true, 3, 0, {32, 0, 0, 0}},
  };
  // clang-format on
  CheckPlacements(cases, engine::PlaceSampleXm);
}

TEST(Placement, ThreeLarge16BitSamplesUseThreeBanks) {
  Banks banks{};
  for (uint32_t bank = 0; bank < 3; ++bank) {
    SampleRecord sample = Sample(200 * 1024, 1);
    engine::PlaceSampleXm(sample, false, banks);
    EXPECT_EQ(sample.card_address, bank * kBank);
    EXPECT_EQ(sample.sample_bits, 1);
  }
  // Each bank keeps just under 56 KiB free, too little for another sample of this size.
  EXPECT_EQ(banks, (Banks{200 * 1024 + 2, 200 * 1024 + 2, 200 * 1024 + 2, 0}));

  // A halved sample keeps its loop in step with its data.
  SampleRecord big = Sample(300 * 1024, 1);
  // 300 KiB exceeds any bank, so it is halved to 150 KiB, which only the untouched fourth bank can
  // hold whole.
  engine::PlaceSampleXm(big, false, banks);
  EXPECT_EQ(big.sample_bits, 2);
  EXPECT_EQ(big.length, 150u * 1024);
  EXPECT_EQ(big.end, 150u * 1024);
  EXPECT_EQ(big.loop_start, 75u * 1024);
  EXPECT_EQ(big.card_address, 3 * kBank);
}

}  // namespace
