// S3M files through LoadModule.
#include <algorithm>

#include "tests/engine/loaders/loader_fixture.h"

namespace {

using module_writer::S3mSample;
using module_writer::S3mSong;

// Builds S3M files from S3mSong, loads them through the fixture and checks how header, patterns
// and samples are translated to the song model. File channels, cells and orders are renumbered or
// dropped on the way, so expected positions often differ from those written. Sample data is stored
// unsigned in these files and signed on the card, which is why the expected bytes differ in their
// top bit. Looping tests unload after each case.
TEST_F(LoaderTest, S3mChannelCompaction) {
  struct Case {
    uint8_t master_volume;
    std::array<uint8_t, 3> pans;
  };
  // Bit 7 of the master volume selects stereo. With 0xB0 the channel settings decide the side, and
  // with 0x30 every channel is centred.
  for (const Case c : {Case{0xB0, {0, 0, 2}}, Case{0x30, {1, 1, 1}}}) {
    S3mSong s3m;
    s3m.master_volume = c.master_volume;
    s3m.channel_settings.fill(255);
    // Settings 0, 1 and 9 are the channels that stay, so file channel 3 becomes song channel 2.
    // 255 is disabled and 16 is AdLib.
    const uint8_t settings[] = {0, 1, 255, 9, 16};
    std::copy(std::begin(settings), std::end(settings), s3m.channel_settings.begin());
    s3m.patterns[0].cells[2][3] = {.note = 0x41, .instrument = 1, .volume = 40};
    s3m.patterns[0].cells[2][4] = {.note = 0x42, .instrument = 1};  // AdLib channel: dropped
    s3m.patterns[0].cells[2][2] = {.note = 0x43, .instrument = 1};  // disabled: dropped
    ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
    EXPECT_EQ(engine::state.song.declared_channels, 3);
    EXPECT_EQ(engine::state.song.used_channels, 3);
    EXPECT_EQ(engine::state.song.default_panning, c.master_volume >> 7);
    EXPECT_EQ(RowAt(0, 2)[2], (engine::Cell{0x41, 0x00, 0x7F, 0x00, 40}));
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(engine::state.song.channel_pan[channel], c.pans[channel]);
    UnloadModule();
  }
}

TEST_F(LoaderTest, S3mHeaderFields) {
  struct Case {
    // 0x20 is still too low and gives 127; 0x21, which is 33, is the first value accepted.
    uint8_t tempo;
    // 0x10 narrows the period range to 453..3424, and 0x40 turns fast volume slides on.
    uint16_t flags;
    // 0x1300 turns fast volume slides on even without the flag.
    uint16_t version;
    uint8_t expected_tempo;
    uint32_t min_period;
    uint32_t max_period;
    uint8_t fast_slides;
  };
  const Case cases[] = {
      {0x20, 0x00, 0x1320, 127, 4, 27392, 0}, {0x21, 0x00, 0x1320, 33, 4, 27392, 0},
      {125, 0x10, 0x1320, 125, 453, 3424, 0}, {125, 0x40, 0x1320, 125, 4, 27392, 1},
      {125, 0x00, 0x1300, 125, 4, 27392, 1},
  };
  for (const Case& c : cases) {
    S3mSong s3m;
    s3m.title = "a title that takes 28 chars";
    s3m.tempo = c.tempo;
    s3m.flags = c.flags;
    s3m.version = c.version;
    s3m.speed = 3;
    s3m.global_volume = 48;
    // 254 is skipped and 255 ends the list, so orders 0, 1, 2 remain and pattern 3 is never
    // played. That gives 3 patterns counted against 4 declared.
    s3m.orders = {0, 1, 254, 2, 255, 3};
    s3m.patterns.resize(4);
    const auto bytes = module_writer::WriteS3m(s3m);
    // 1084 bytes is the size of a MOD header, so recognising the format must not depend on being
    // able to read that much.
    ASSERT_LT(bytes.size(), 1084u) << "a small S3M is still found";
    ASSERT_EQ(Load(bytes, "TEST.S3M"), kLoadOk);
    const engine::Song& song = engine::state.song;
    EXPECT_EQ(song.initial_tempo, c.expected_tempo);
    EXPECT_EQ(song.min_period, c.min_period);
    EXPECT_EQ(song.max_period, c.max_period);
    EXPECT_EQ(song.fast_volume_slides, c.fast_slides);
    EXPECT_EQ(song.initial_speed, 3);
    EXPECT_EQ(song.initial_global_volume, 48);
    EXPECT_EQ(song.tempo_formula, 1);
    EXPECT_EQ(song.offset_past_end_cuts, 0);
    // 27 characters and a terminator fill the 28-byte title field.
    EXPECT_STREQ(song.title.data(), "a title that takes 28 chars");
    EXPECT_EQ(song.order_count, 3);
    EXPECT_EQ(song.orders[0], 0);
    EXPECT_EQ(song.orders[1], 1);
    EXPECT_EQ(song.orders[2], 2);
    EXPECT_EQ(song.pattern_count, 3);
    EXPECT_EQ(song.declared_patterns, 4);
    EXPECT_EQ(song.module_size, bytes.size());
    UnloadModule();
  }
}

TEST_F(LoaderTest, S3mPanTableInAMonoSong) {
  S3mSong s3m;
  s3m.master_volume = 0x30;
  s3m.pan_table = true;
  // Bit 5 marks the entry as set, and it stays in the stored pan: 0x20 | 0x3 is kept as 0x23. Such
  // an entry wins even though the song is mono.
  s3m.pans[0] = 0x20 | 0x3;
  s3m.pans[1] = 0x0C;  // bit 5 clear: the channel keeps its default
  s3m.pans[2] = 0x20 | 0xF;
  ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
  EXPECT_EQ(engine::state.song.channel_pan[0], 0x23);
  EXPECT_EQ(engine::state.song.channel_pan[1], engine::kPanCentre);
  EXPECT_EQ(engine::state.song.channel_pan[2], 0x2F);
}

TEST_F(LoaderTest, S3mPatterns) {
  S3mSong s3m;
  // Each order plays the pattern of the same number, so RowAt(order, ...) below reads that
  // pattern.
  s3m.orders = {0, 1, 2, 3, 4};
  s3m.patterns.resize(5);
  for (auto& pattern : s3m.patterns) {
    pattern.cells[0][0] = {
        .note = 0x32, .instrument = 2, .volume = 70, .command = 'A' - 'A' + 1, .info = 4};
    pattern.cells[63][1] = {.note = 254, .command = 'C' - 'A' + 1, .info = 0x10};
    pattern.cells[5][0] = {.note = 0x4C, .instrument = 1};  // semitone 12: no note
    pattern.cells[5][1] = {.note = 0xA0, .volume = 0xFF};   // octave 10: no note
  }
  s3m.patterns[1].absent = true;
  // Too large for the loader to accept, so the pattern is treated like an absent one.
  s3m.patterns[2].length_field = 12353;
  // Here the length field leaves out its own two bytes; the rows must decode the same either way.
  s3m.patterns[3].length_counts_itself = false;
  s3m.patterns[4].length_field = 20;  // says less than the data holds
  ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
  EXPECT_EQ(engine::state.song.pattern_start[1], nullptr);
  EXPECT_EQ(engine::state.song.pattern_start[2], nullptr);
  for (int order : {0, 3, 4}) {
    // Volume 70 is cut to 64, instrument 2 becomes 1, and command A, set speed, becomes effect
    // 0x0F.
    EXPECT_EQ(RowAt(order, 0)[0], (engine::Cell{0x32, 0x01, 0x0F, 0x04, 64})) << order;
    // The parameter of command C is written as decimal digits, so 0x10 means row 10.
    EXPECT_EQ(RowAt(order, 63)[1], (engine::Cell{0xFE, 0xFF, 0x0D, 10, 0xFF})) << order;
    // The invalid note is dropped but its instrument is kept, as 0.
    EXPECT_EQ(RowAt(order, 5)[0], (engine::Cell{0xFF, 0x00, 0x7F, 0x00, 0xFF})) << order;
    EXPECT_EQ(RowAt(order, 5)[1], engine::Cell{}) << order;
  }
  // An order whose pattern has no data still plays, as empty rows.
  EXPECT_EQ(RowAt(1, 0)[0], engine::Cell{});
}

TEST_F(LoaderTest, S3mSamples) {
  S3mSong s3m;
  std::vector<uint8_t> unsigned8 = {0x80, 0x81, 0x7F, 0x00, 0xFF, 0x90};
  // Little-endian values 0x8000, 0x9234, 0x7FFF and 0x0000. Flipping the top bit makes them
  // 0x0000, 0x1234, 0xFFFF and 0x8000.
  std::vector<uint8_t> unsigned16 = {0x00, 0x80, 0x34, 0x92, 0xFF, 0x7F, 0x00, 0x00};
  s3m.samples = {
      {.name = "eight",
       .data = unsigned8,
       .loop_start = 2,
       .loop_end = 4,
       .volume = 99,
       .flags = 1,
       .c2_speed = 16726},
      {.name = "adlib", .type = 2},
      {.name = "sixteen", .data = unsigned16, .flags = 4, .c2_speed = 8363},
      {.name = "late loop", .data = unsigned8, .loop_start = 2, .loop_end = 60, .flags = 1},
  };
  ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
  ASSERT_EQ(engine::state.song.instrument_count, 4);
  EXPECT_STREQ(engine::state.song.Instrument(1)->name.data(), "adlib");
  // An AdLib instrument keeps its record without a sample, so the instruments after it keep their
  // numbers.
  EXPECT_EQ(engine::state.song.Instrument(1)->sample_count, 0);

  const engine::SampleRecord& eight = SampleOf(0);
  EXPECT_EQ(eight.length, 6u);
  // A looped sample ends at its loop end, so the last two of the six bytes are not played.
  EXPECT_EQ(eight.end, 4u);
  EXPECT_EQ(eight.loop_start, 2u);
  EXPECT_EQ(eight.loop_type, 1);
  EXPECT_EQ(eight.volume, 64);
  EXPECT_EQ(eight.c4_speed, 16726);
  EXPECT_EQ(eight.period_factor, 2048u);
  // The name belongs to the instrument, and the sample record's own name stays empty.
  EXPECT_EQ(eight.name[0], 0);
  // Signed on the card; the byte after the end repeats the loop start.
  EXPECT_EQ(Dram(eight.card_address, 5), (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0x80, 0xFF}));

  const engine::SampleRecord& sixteen = SampleOf(2);
  EXPECT_EQ(sixteen.sample_bits, 1);
  // In bytes, two for each of the four values.
  EXPECT_EQ(sixteen.length, 8u);
  EXPECT_EQ(sixteen.end, 8u);
  EXPECT_EQ(sixteen.card_address % 2, 0u);
  EXPECT_EQ(Dram(sixteen.card_address, 8),
            (std::vector<uint8_t>{0x00, 0x00, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80}));

  const engine::SampleRecord& late = SampleOf(3);
  // The loop end of 60 is cut to the 6 bytes of data, and the loop itself stays on.
  EXPECT_EQ(late.end, 6u);
  EXPECT_EQ(late.loop_type, 1);
}

// An order list without a pattern plays pattern 0; past 128 instruments
// the records are not kept.
TEST_F(LoaderTest, S3mOrdersAndInstrumentLimits) {
  struct Case {
    std::vector<uint8_t> orders;
    std::vector<uint8_t> kept;
  };
  const Case cases[] = {
      {{0, 1, 254, 2, 255, 3}, {0, 1, 2}},
      {{255, 1}, {0}},
      {{254, 254}, {0}},
      {{2, 254}, {2}},
  };
  for (const Case& c : cases) {
    S3mSong s3m;
    s3m.orders = c.orders;
    s3m.patterns.resize(4);
    s3m.samples.resize(130, S3mSample{.type = 0});
    ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
    ASSERT_EQ(engine::state.song.order_count, c.kept.size());
    for (size_t order = 0; order < c.kept.size(); ++order)
      EXPECT_EQ(engine::state.song.orders[order], c.kept[order]);
    // The highest pattern kept plus one: {0, 1, 2} and {2} both give 3.
    EXPECT_EQ(engine::state.song.pattern_count,
              *std::max_element(c.kept.begin(), c.kept.end()) + 1);
    EXPECT_EQ(engine::state.song.instrument_count, 128);
    UnloadModule();
  }
}

// A 16-bit sample with more values than a 16-bit field holds and more bytes
// than one bank keeps its high bytes as 8-bit data; the next sample follows it.
TEST_F(LoaderTest, S3mLarge16BitSample) {
  // 140000 is more than 65535, and the 280000 bytes are more than the 262144 of a bank.
  constexpr uint32_t kValues = 140000;
  std::vector<uint8_t> wide(2 * kValues);
  for (uint32_t i = 0; i < kValues; ++i) {
    wide[2 * i] = static_cast<uint8_t>(i);
    wide[2 * i + 1] = static_cast<uint8_t>(i * 3 >> 4);
  }
  S3mSong s3m;
  // Flags 5 set both loop and 16-bit. Loop points count values, so they need no change once each
  // value takes one byte.
  s3m.samples = {{.data = wide, .loop_start = 1000, .loop_end = 139000, .flags = 5},
                 {.data = {0x80, 0x90, 0xA0}}};
  ASSERT_EQ(Load(module_writer::WriteS3m(s3m), "TEST.S3M"), kLoadOk);
  const engine::SampleRecord& big = SampleOf(0);
  EXPECT_EQ(big.sample_bits, 2);
  EXPECT_EQ(big.length, kValues);
  EXPECT_EQ(big.loop_start, 1000u);
  EXPECT_EQ(big.end, 139000u);
  // The ends, a value past index 65535, and the last one before the loop end.
  for (uint32_t i : {0u, 1u, 70000u, 138999u}) {
    // The high byte of a value is its second byte in the file, with the top bit flipped to make it
    // signed.
    EXPECT_EQ(Dram(big.card_address + i, 1)[0], wide[2 * i + 1] ^ 0x80) << i;
  }
  // Its first byte is found only if all 280000 bytes of the wide sample were passed over.
  EXPECT_EQ(Dram(SampleOf(1).card_address, 3), (std::vector<uint8_t>{0x00, 0x10, 0x20}));
}

}  // namespace
