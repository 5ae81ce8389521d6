// XM files through LoadModule.
#include "tests/engine/loaders/loader_fixture.h"

namespace {

using module_writer::XmInstrument;
using module_writer::XmPattern;
using module_writer::XmSample;
using module_writer::XmSong;

// Builds XM files from XmSong, loads them through the fixture and checks the header, patterns,
// instruments and sample data that reach the song model and the card. OneSample wraps a sample in
// an instrument for tests that need nothing else from it. In these files patterns come before the
// instruments and each instrument's data follows its headers, so many tests end by checking
// something stored late in the file: it is right only if everything before it was passed over by
// the exact size. Looping tests unload after each case.
XmInstrument OneSample(XmSample sample) {
  XmInstrument instrument;
  instrument.samples.push_back(std::move(sample));
  return instrument;
}

TEST_F(LoaderTest, XmOldVersionsAreRefused) {
  XmSong xm;
  xm.version = 0x0103;
  EXPECT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadUnknownVersion);
  // A refused module leaves no size behind in the song.
  EXPECT_EQ(engine::state.song.module_size, 0u);
}

TEST_F(LoaderTest, XmHeader) {
  XmSong xm;
  xm.title = "xm title of 20 chars";
  xm.channels = 6;
  xm.orders = {1, 0, 1};
  xm.restart = 3;  // past the song: restarts at 0
  xm.linear_frequencies = false;
  // Only the low byte of speed and tempo is used: 0x0105 gives 5 and 0x0190 gives 0x90.
  xm.speed = 0x0105;
  xm.tempo = 0x0190;
  xm.patterns.resize(3);
  const auto bytes = module_writer::WriteXm(xm);
  ASSERT_EQ(Load(bytes, "TEST.XM"), kLoadOk);
  const engine::Song& song = engine::state.song;
  EXPECT_STREQ(song.title.data(), "xm title of 20 chars");
  EXPECT_EQ(song.module_kind, engine::ModuleKind::kXm);
  EXPECT_EQ(song.declared_channels, 6);
  EXPECT_EQ(song.declared_patterns, 3);
  EXPECT_EQ(song.order_count, 3);
  EXPECT_EQ(song.orders[0], 1);
  // Taken from the highest order, 1, and not from the three patterns the file declares.
  EXPECT_EQ(song.pattern_count, 2);
  EXPECT_EQ(song.restart_order, 0);
  EXPECT_EQ(song.linear_frequencies, 0);
  EXPECT_EQ(song.initial_speed, 5);
  EXPECT_EQ(song.initial_tempo, 0x90);
  EXPECT_EQ(song.porta_keeps_sample, 1);
  // The left, right, right, left layout repeats every four channels, so channel 4 is like channel
  // 0.
  EXPECT_EQ(song.channel_pan[4], engine::kPanLeft);
  EXPECT_EQ(song.channel_pan[5], engine::kPanRight);
  EXPECT_EQ(song.module_size, bytes.size());
  // Pattern 2 is not in the order list: read, not stored.
  EXPECT_EQ(song.pattern_start[2], nullptr);
}

TEST_F(LoaderTest, XmPatterns) {
  XmSong xm;
  xm.channels = 2;
  xm.orders = {0, 1, 2, 3};
  xm.patterns.resize(4);
  xm.patterns[0].At(1, 1, 2) = {.note = 49};  // packs as 0x81 0x31
  xm.patterns[0].At(2, 0, 2) = {
      .note = 97, .instrument = 3, .volume = 0x40, .effect = 0xC, .parameter = 0x10};
  // The file carries row data for this pattern although all its cells are empty. The loader is
  // expected to store nothing for it but still record its length.
  xm.patterns[1].write_empty = true;
  xm.patterns[2].rows = 256;
  xm.patterns[2].At(255, 1, 2) = {.note = 1, .effect = 0x1, .parameter = 0x20};
  xm.patterns[3].rows = 3;
  // Cells are written in full, without the packing byte, so both cell forms are read in this test.
  xm.patterns[3].compress = false;
  xm.patterns[3].At(2, 1, 2) = {.note = 25, .instrument = 1, .volume = 0xC8};
  xm.patterns.push_back({.rows = 0});  // no rows: taken as 64
  ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk);
  const engine::Song& song = engine::state.song;
  // Note 49 is 48 semitones above note 1, four octaves, and becomes 0x40: octave in the high
  // nibble, semitone in the low one.
  EXPECT_EQ(RowAt(0, 1)[1], (engine::Cell{0x40, 0xFF, 0x7F, 0x00, 0xFF}));
  // Note 97 is key off and becomes 0xFE. Volume column 0x40 is stored as 0x30, and because that
  // column is in use effect C stays an effect.
  EXPECT_EQ(RowAt(0, 2)[0], (engine::Cell{0xFE, 0x02, 0x0C, 0x10, 0x30}));
  EXPECT_EQ(song.pattern_start[1], nullptr);
  // This holds the number of the last row, one less than the row count, so 256 rows give 255.
  EXPECT_EQ(song.pattern_rows[1], 63);
  EXPECT_EQ(song.pattern_rows[2], 255);
  EXPECT_EQ(RowAt(2, 255)[1], (engine::Cell{0x00, 0xFF, 0x01, 0x20, 0xFF}));
  EXPECT_EQ(song.pattern_rows[3], 2);
  // The volume column is lowered by 0x10 for its commands too: 0xC8 becomes 0xB8.
  EXPECT_EQ(RowAt(3, 2)[1], (engine::Cell{0x20, 0x00, 0x7F, 0x00, 0xB8}));
  // Pattern 4 is in no order, yet its row count is recorded, with 0 rows taken as 64.
  EXPECT_EQ(song.pattern_rows[4], 63);
  EXPECT_EQ(song.used_channels, 2);
}

TEST_F(LoaderTest, XmWithMoreThan32Channels) {
  XmSong xm;
  xm.channels = 34;
  // Channel 33 is past the 32 that are kept. Its cell must be read and dropped, or the notes in
  // rows 1 and 2 would land in the wrong place.
  xm.patterns[0].At(0, 33, 34) = {.note = 2};
  xm.patterns[0].At(1, 31, 34) = {.note = 3};
  xm.patterns[0].At(2, 0, 34) = {.note = 4};
  ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk);
  EXPECT_EQ(engine::state.song.declared_channels, 34);
  EXPECT_EQ(engine::state.song.used_channels, 32);
  EXPECT_EQ(RowAt(0, 1)[31].note, 0x02);
  EXPECT_EQ(RowAt(0, 2)[0].note, 0x03);
}

TEST_F(LoaderTest, XmInstrumentExtension) {
  XmSong xm;
  XmInstrument instrument;
  instrument.name = "strings";
  instrument.samples.resize(3, XmSample{.values = {0, 1}});
  instrument.key_map.fill(1);
  instrument.key_map[0] = 2;
  instrument.key_map[95] = 7;  // no such sample
  // The third point goes back in time and above the top value, so tick 5 is raised to 10 and value
  // 80 is cut to 64.
  instrument.volume_envelope = {.points = {{0, 64}, {10, 32}, {5, 80}},
                                .sustain = 1,
                                .loop_start = 0,
                                .loop_end = 2,
                                .type = 7};
  // The envelope is switched on in the file but has no points.
  instrument.panning_envelope = {.points = {}, .type = 1};
  instrument.vibrato_type = 6;
  instrument.vibrato_sweep = 4;
  instrument.vibrato_depth = 5;
  instrument.vibrato_rate = 6;
  instrument.fadeout = 0x123;
  // The second instrument has no samples, so it adds only 30 bytes to the record count below.
  xm.instruments = {instrument, XmInstrument{.name = "empty"}};
  ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk);

  ASSERT_EQ(engine::state.song.instrument_count, 2);
  const engine::InstrumentRecord& strings = *engine::state.song.Instrument(0);
  EXPECT_STREQ(strings.name.data(), "strings");
  EXPECT_EQ(strings.kind, engine::InstrumentKind::kXm);
  EXPECT_EQ(strings.sample_count, 3);
  EXPECT_EQ(strings.SampleForNote(0), 2);
  EXPECT_EQ(strings.SampleForNote(50), 1);
  // Key 95 names sample 7 of an instrument with three, so it maps to none.
  EXPECT_EQ(strings.SampleForNote(95), engine::kInstrumentNone);
  const engine::Envelope& volume = strings.extension.volume_envelope;
  EXPECT_EQ(volume.flags, 7);
  EXPECT_EQ(volume.point_count, 3);
  EXPECT_EQ(volume.ticks[1], 10);
  EXPECT_EQ(volume.ticks[2], 10) << "ticks never run backwards";
  EXPECT_EQ(volume.values[1], 32);
  EXPECT_EQ(volume.values[2], 64);
  EXPECT_EQ(volume.sustain_point, 1);
  EXPECT_EQ(volume.loop_end_point, 2);
  EXPECT_EQ(strings.extension.panning_envelope.flags, 0) << "an envelope without points is off";
  // Type 6 is stored as 2, its low two bits.
  EXPECT_EQ(strings.extension.vibrato_type, 2);
  EXPECT_EQ(strings.extension.vibrato_sweep, 4);
  EXPECT_EQ(strings.extension.vibrato_depth, 5);
  EXPECT_EQ(strings.extension.vibrato_rate, 6);
  EXPECT_EQ(strings.extension.fadeout_speed, 0x123);
  EXPECT_EQ(engine::state.song.Instrument(1)->sample_count, 0);
  EXPECT_EQ(engine::state.song.record_bytes, 30u + 136u + 3 * 51u + 30u);
}

TEST_F(LoaderTest, XmSampleHeaders) {
  struct Case {
    const char* what;
    XmSample sample;
    // In bytes. A loop from 8 for 16 ends at 24; one from 8 for 80 would end at 88 and is cut to
    // 64. The 16-bit case has 64 values, so 128, and its empty loop is turned off.
    uint32_t end;
    uint8_t loop_type;
    // Octaves in the high nibble, semitones in the low one, with the octave rounded down. -13 is
    // -2 * 12 + 11, giving 0xEB, and +13 is 12 + 1, giving 0x11.
    uint8_t relative_note;
  };
  const std::vector<int16_t> values(64, 5);
  const Case cases[] = {
      {"plain", {.values = values}, 64, 0, 0x00},
      {"forward loop",
       {.values = values, .loop_start = 8, .loop_length = 16, .loop_type = 1},
       24,
       1,
       0x00},
      {"loop type 3 is ping-pong",
       {.values = values, .loop_start = 8, .loop_length = 80, .loop_type = 3},
       64,
       2,
       0x00},
      {"16-bit loop of length 0",
       {.sixteen_bit = true, .values = values, .loop_start = 8, .loop_length = 0, .loop_type = 1},
       128,
       0,
       0x00},
      {"relative -13", {.values = values, .relative_note = -13}, 64, 0, 0xEB},
      {"relative -1", {.values = values, .relative_note = -1}, 64, 0, 0xFB},
      {"relative +13", {.values = values, .relative_note = 13}, 64, 0, 0x11},
  };
  for (const Case& c : cases) {
    XmSong xm;
    xm.instruments = {OneSample(c.sample)};
    ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk) << c.what;
    const engine::SampleRecord& sample = SampleOf(0);
    EXPECT_EQ(sample.end, c.end) << c.what;
    EXPECT_EQ(sample.loop_type, c.loop_type) << c.what;
    EXPECT_EQ(sample.relative_note, c.relative_note) << c.what;
    EXPECT_EQ(sample.sample_bits, c.sample.sixteen_bit ? 1 : 0) << c.what;
    UnloadModule();
  }
}

TEST_F(LoaderTest, XmSampleDataIsDeltaDecoded) {
  XmSong xm;
  XmInstrument instrument;
  instrument.samples = {
      XmSample{.values = {1, 2, 3, -1}, .volume = 40, .finetune = -128, .panning = 30},
      XmSample{.sixteen_bit = true, .values = {0x1234, -2, 0x7FFF}},
  };
  xm.instruments = {instrument};
  auto bytes = module_writer::WriteXm(xm);
  ASSERT_EQ(Load(bytes, "TEST.XM"), kLoadOk);
  const engine::SampleRecord& eight = SampleOf(0, 0);
  EXPECT_EQ(eight.volume, 40);
  EXPECT_EQ(eight.panning, 30);
  // Finetune -128 gives the same speed as the lowest MOD finetune, -8.
  EXPECT_EQ(eight.c4_speed, 7894);
  EXPECT_EQ(Dram(eight.card_address, 4), (std::vector<uint8_t>{1, 2, 3, 0xFF}));
  const engine::SampleRecord& wide = SampleOf(0, 1);
  // Length is in bytes on the card side, two for each of the three values.
  EXPECT_EQ(wide.length, 6u);
  EXPECT_EQ(Dram(wide.card_address, 6), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0x7F}));
}

TEST_F(LoaderTest, Xm16BitSampleWithoutRoomIsKeptAs8Bit) {
  XmSong xm;
  // 153600 values are 300 KiB as 16-bit data, more than a 256 KiB bank can hold, but 150 KiB as
  // 8-bit.
  std::vector<int16_t> values(150 * 1024);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 97);
  xm.instruments = {OneSample({.sixteen_bit = true, .values = values})};
  ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk);
  const engine::SampleRecord& sample = SampleOf(0);
  EXPECT_EQ(sample.sample_bits, 2);
  // One byte is left for each value, so the byte length equals the number of values.
  EXPECT_EQ(sample.length, values.size());
  for (size_t i : {size_t{0}, size_t{1}, size_t{40000}, values.size() - 1}) {
    // XM data is already signed, so the high byte is expected as it is, without the flip that S3M
    // data needs.
    EXPECT_EQ(Dram(sample.card_address + static_cast<uint32_t>(i), 1)[0],
              static_cast<uint8_t>(values[i] >> 8))
        << i;
  }
}

TEST_F(LoaderTest, XmInstrumentWithMoreThan16Samples) {
  XmSong xm;
  XmInstrument crowded;
  // Each sample starts with its own number, so the first byte on the card tells which one it is.
  for (int i = 0; i < 18; ++i) crowded.samples.push_back({.values = {static_cast<int16_t>(i), 0}});
  // Sample 17 is among those dropped, so keys that point to it must map to none. Key 10 points to
  // 15, the last one kept.
  crowded.key_map.fill(17);
  crowded.key_map[10] = 15;
  xm.instruments = {crowded, OneSample({.values = {42, 43}})};
  ASSERT_EQ(Load(module_writer::WriteXm(xm), "TEST.XM"), kLoadOk);
  const engine::InstrumentRecord& first = *engine::state.song.Instrument(0);
  EXPECT_EQ(first.sample_count, 16);
  EXPECT_EQ(first.SampleForNote(10), 15);
  EXPECT_EQ(first.SampleForNote(11), engine::kInstrumentNone);
  EXPECT_EQ(Dram(SampleOf(0, 15).card_address, 1)[0], 15);
  // The next instrument's data is found after the samples that were dropped.
  EXPECT_EQ(Dram(SampleOf(1).card_address, 2), (std::vector<uint8_t>{42, 43}));
}

// A 16-bit sample whose length is odd plays its whole values; its data
// still takes the odd length in the file, so the next instrument is read in step.
TEST_F(LoaderTest, XmOddLength16BitSample) {
  XmSong xm;
  // Two values are given but the header counts 3 bytes, so only the first value is whole.
  xm.instruments = {
      OneSample({.sixteen_bit = true, .values = {0x1234, 0x0056}, .length_bytes = 3})};
  // The length of the file with one instrument tells where that instrument's data ends in the file
  // with two.
  const auto first_only = module_writer::WriteXm(xm);
  xm.instruments.push_back(OneSample({.values = {42, 43}}));
  auto bytes = module_writer::WriteXm(xm);
  // Drop the byte the header no longer counts (the last one of the first instrument).
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(first_only.size()) - 1);
  ASSERT_EQ(Load(bytes, "TEST.XM"), kLoadOk);
  // 3 is rounded down to 2, so half a value is never played.
  EXPECT_EQ(SampleOf(0).length, 2u);
  EXPECT_EQ(Dram(SampleOf(0).card_address, 2), (std::vector<uint8_t>{0x34, 0x12}));
  EXPECT_EQ(Dram(SampleOf(1).card_address, 2), (std::vector<uint8_t>{42, 43}));
  EXPECT_EQ(engine::state.song.module_size, bytes.size());
}

// Patterns past the 256 and instruments past the 128 the model holds are
// dropped; an empty order list plays pattern 0.
TEST_F(LoaderTest, XmLimitsAndNoOrders) {
  XmSong xm;
  xm.orders = {};
  xm.patterns.resize(258);
  // A pattern past the limit that holds data, which has to be stepped over to reach the
  // instruments behind it.
  xm.patterns[257].At(0, 0, 4) = {.note = 49};
  xm.instruments = {OneSample({.values = {7, 8, 9}})};
  xm.instruments.resize(130);
  const auto bytes = module_writer::WriteXm(xm);
  ASSERT_EQ(Load(bytes, "TEST.XM"), kLoadOk);
  // The declared count is kept as the file gives it, even above what is stored.
  EXPECT_EQ(engine::state.song.declared_patterns, 258);
  EXPECT_EQ(engine::state.song.instrument_count, 128);
  EXPECT_EQ(engine::state.song.order_count, 1);
  EXPECT_EQ(engine::state.song.orders[0], 0);
  EXPECT_EQ(engine::state.song.pattern_count, 1);
  EXPECT_EQ(Dram(SampleOf(0).card_address, 3), (std::vector<uint8_t>{7, 8, 9}));
}

}  // namespace

namespace {

TEST_F(LoaderTest, DmaUploadsPlaceOn32ByteSteps) {
  XmSong xm;
  XmInstrument instrument;
  // 140000 bytes, more than two blocks of 64 KiB, yet small enough to stay 16-bit within one bank.
  std::vector<int16_t> wide(70000);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<int16_t>(i * 131);
  instrument.samples = {XmSample{.values = {1, 2, 3}},
                        XmSample{.sixteen_bit = true, .values = wide},
                        XmSample{.values = {9, 8, 7, 6, 5}}};
  xm.instruments = {instrument};
  // Written and loaded by hand, because Load always asks for port uploads.
  folder_.Write("DMA.XM", module_writer::WriteXm(xm));
  // SetUp left the DMA channel at 0, so it has to be set before LoadModule is called.
  SetGusDma(1);
  ASSERT_EQ(LoadModule("C:\\DMA.XM", 0, 1), kLoadOk);
  for (int index = 0; index < 3; ++index)
    EXPECT_EQ(SampleOf(0, index).card_address % 32, 0u) << index;
  EXPECT_EQ(Dram(SampleOf(0, 0).card_address, 3), (std::vector<uint8_t>{1, 2, 3}));
  const engine::SampleRecord& sixteen = SampleOf(0, 1);
  // Values 32767 and 32768 lie on either side of byte 65536 of the sample; the other two are its
  // ends.
  for (size_t i : {size_t{0}, size_t{32767}, size_t{32768}, wide.size() - 1}) {
    const auto bytes = Dram(sixteen.card_address + static_cast<uint32_t>(2 * i), 2);
    EXPECT_EQ(static_cast<int16_t>(bytes[0] | bytes[1] << 8), wide[i]) << i;
  }
  // The odd sizes of 3 and 5 bytes show that uploads which do not fill a 32-byte step still arrive
  // whole.
  EXPECT_EQ(Dram(SampleOf(0, 2).card_address, 5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
}

}  // namespace
