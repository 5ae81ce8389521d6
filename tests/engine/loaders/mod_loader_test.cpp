// MOD files through LoadModule.
#include <algorithm>
#include <numeric>

#include "tests/engine/loaders/loader_fixture.h"

namespace {

using module_writer::ModSample;
using module_writer::ModSong;

// Each test builds a ModSong, has it written as a MOD file, loads that through the fixture and
// then reads back the song fields, fetched rows and card DRAM. Ramp supplies sample data whose
// rising values show where a byte came from, and AsBytes turns the same data into the unsigned
// form that Dram returns. The first sample's data is usually compared from its card address, which
// also proves that the loader stepped over the right number of patterns. Tests that loop over
// cases unload the module after each one, because the machine is shared by the whole loop.
std::vector<int8_t> Ramp(size_t length, int8_t first = 1) {
  std::vector<int8_t> data(length);
  std::iota(data.begin(), data.end(), first);
  return data;
}

// Negative values wrap, so -1 becomes 0xFF. The count must not exceed the size of the data;
// callers pass a smaller one when only the part up to the sample's end is to be compared.
std::vector<uint8_t> AsBytes(const std::vector<int8_t>& data, size_t count) {
  return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
}

TEST_F(LoaderTest, ModHeaderAndOrders) {
  ModSong mod;
  // Exactly 20 characters fill the title field of a MOD, leaving no terminator in the file, so the
  // string comparison below needs the loader to supply one.
  mod.title = "twenty characters!!!";
  mod.song_length = 3;
  // 127 lies outside the three orders, so the restart is expected to fall back to 0.
  mod.restart = 127;
  mod.orders[0] = 1;
  mod.orders[1] = 0;
  mod.orders[2] = 1;
  mod.orders[100] = 4;  // past the song length, still counted
  mod.samples.push_back({.name = "lead", .data = Ramp(64)});
  // Period 0 is no note, so pattern 4 stays empty and packs like the others.
  mod.At(4, 0, 0).period = 0;
  const auto bytes = module_writer::WriteMod(mod);
  ASSERT_EQ(Load(bytes), kLoadOk);

  const engine::Song& song = engine::state.song;
  EXPECT_STREQ(song.title.data(), "twenty characters!!!");
  EXPECT_EQ(song.module_kind, engine::ModuleKind::kMod);
  EXPECT_EQ(song.declared_channels, 4);
  EXPECT_EQ(song.order_count, 3);
  EXPECT_EQ(song.restart_order, 0);
  EXPECT_EQ(song.orders[2], 1);
  // The highest pattern named anywhere in the order table is 4, in slot 100, hence 5. Counting
  // only the three played orders would give 2 and put the sample data too early in the file.
  EXPECT_EQ(song.pattern_count, 5);
  // A MOD has 31 sample headers, and each gets an instrument even though only one carries data
  // here.
  EXPECT_EQ(song.instrument_count, 31);
  EXPECT_EQ(song.module_size, bytes.size());
  // An empty row still costs its one terminator byte, so 5 patterns of 64 rows take 320 bytes.
  EXPECT_EQ(song.pattern_bytes, 5u * 64);  // five empty patterns
  EXPECT_EQ(song.initial_speed, 6);
  EXPECT_EQ(song.initial_tempo, 125);
  EXPECT_EQ(song.offset_past_end_cuts, 1);
  EXPECT_EQ(song.channel_pan[0], engine::kPanLeft);
  EXPECT_EQ(song.channel_pan[1], engine::kPanRight);
  EXPECT_EQ(song.channel_pan[2], engine::kPanRight);
  EXPECT_EQ(song.channel_pan[3], engine::kPanLeft);
  EXPECT_STREQ(engine::state.song.Instrument(0)->name.data(), "lead");
  // The sample data lies after all five patterns.
  EXPECT_EQ(Dram(SampleOf(0).card_address, 64), AsBytes(Ramp(64), 64));
}

TEST_F(LoaderTest, ModSampleHeaders) {
  struct Case {
    const char* what;
    ModSample sample;
    // False when the data is too short to keep: both 2 and 4 bytes give an instrument without a
    // sample record.
    bool has_sample;
    // In bytes, while the loop fields are in words. A loop from 10 for 20 words ends at (10 + 20)
    // * 2 = 60; one from 40 for 20 would end at 120 and is cut to the 100 bytes of data.
    uint32_t end;
    uint8_t loop_type;
    uint16_t c4_speed;
    // 0x20AB000 is 8363 * 4096, so the untuned speed gives 4096. Speed 8797 gives 3893, the
    // remainder being dropped.
    uint32_t period_factor;  // 0x20AB000 div the C4 speed
    uint8_t volume;
  };
  const Case cases[] = {
      {"plain", {.data = Ramp(100)}, true, 100, 0, 8363, 4096, 64},
      {"one word: no sample", {.data = Ramp(2)}, false, 0, 0, 0, 0, 0},
      {"two words: no sample", {.data = Ramp(4)}, false, 0, 0, 0, 0, 0},
      {"one-word loop: no loop",
       {.data = Ramp(100), .loop_start_words = 0, .loop_length_words = 1},
       true,
       100,
       0,
       8363,
       4096,
       64},
      {"loop",
       {.data = Ramp(100), .loop_start_words = 10, .loop_length_words = 20},
       true,
       60,
       1,
       8363,
       4096,
       64},
      {"loop past the end",
       {.data = Ramp(100), .loop_start_words = 40, .loop_length_words = 20},
       true,
       100,
       1,
       8363,
       4096,
       64},
      {"loop starting past the end: no loop",
       {.data = Ramp(100), .loop_start_words = 60, .loop_length_words = 4},
       true,
       100,
       0,
       8363,
       4096,
       64},
      {"finetune +7", {.data = Ramp(100), .finetune = 7}, true, 100, 0, 8797, 3893, 64},
      {"finetune -8", {.data = Ramp(100), .finetune = 8}, true, 100, 0, 7894, 4339, 64},
      {"loud", {.data = Ramp(100), .volume = 80}, true, 100, 0, 8363, 4096, 64},
  };
  for (const Case& c : cases) {
    ModSong mod;
    // The second sample starts at 50 and the first at 1, so a loader that lost its place after a
    // skipped sample would put different bytes on the card.
    mod.samples = {c.sample, {.data = Ramp(40, 50)}};
    ASSERT_EQ(Load(module_writer::WriteMod(mod)), kLoadOk) << c.what;
    const engine::InstrumentRecord* first = engine::state.song.Instrument(0);
    // This must stop the test on a mismatch, since samples[0] is read next.
    ASSERT_EQ(first->sample_count, c.has_sample ? 1 : 0) << c.what;
    if (c.has_sample) {
      const engine::SampleRecord& sample = first->samples[0];
      EXPECT_EQ(sample.length, c.sample.data.size()) << c.what;
      EXPECT_EQ(sample.end, c.end) << c.what;
      EXPECT_EQ(sample.loop_type, c.loop_type) << c.what;
      // The start is kept even when the loop is turned off: 60 words give 120, past the 100 bytes
      // of data, with loop type 0.
      EXPECT_EQ(sample.loop_start, c.sample.loop_start_words * 2u) << c.what;
      EXPECT_EQ(sample.c4_speed, c.c4_speed) << c.what;
      EXPECT_EQ(sample.period_factor, c.period_factor) << c.what;
      EXPECT_EQ(sample.volume, c.volume) << c.what;
      // Bytes past the end are not compared, so for the loop ending at 60 the last 40 bytes of the
      // file data are left out.
      EXPECT_EQ(Dram(sample.card_address, sample.end), AsBytes(c.sample.data, sample.end))
          << c.what;
    }
    // The next sample's data follows this one's, whether or not it made a sample.
    EXPECT_EQ(Dram(SampleOf(1).card_address, 40), AsBytes(Ramp(40, 50), 40)) << c.what;
    // TearDown calls UnloadModule again after the last case, so it also runs with no module
    // loaded.
    UnloadModule();
  }
}

// A song length of 0 plays order 0 and one past the 128 slots plays them
// all; a restart outside the song restarts at 0.
TEST_F(LoaderTest, ModSongLengthAndRestart) {
  struct Case {
    uint8_t song_length;
    uint8_t restart;
    uint16_t order_count;
    uint16_t restart_order;
  };
  // A restart equal to the length is already outside: 3 of 3 gives 0, while 2 is kept. With length
  // 200 the count is cut to 128, and restart 5 lies inside that.
  const Case cases[] = {{3, 2, 3, 2}, {3, 119, 3, 0}, {3, 120, 3, 0},
                        {3, 3, 3, 0}, {0, 0, 1, 0},   {200, 5, 128, 5}};
  for (const Case& c : cases) {
    ModSong mod;
    mod.song_length = c.song_length;
    mod.restart = c.restart;
    // Pattern 1 rather than 0, so the check on orders[0] can tell an entry that was read from one
    // left at zero.
    mod.orders[0] = 1;
    ASSERT_EQ(Load(module_writer::WriteMod(mod)), kLoadOk) << int{c.song_length};
    EXPECT_EQ(engine::state.song.order_count, c.order_count) << int{c.song_length};
    EXPECT_EQ(engine::state.song.restart_order, c.restart_order) << int{c.restart};
    EXPECT_EQ(engine::state.song.orders[0], 1);
    UnloadModule();
  }
}

TEST_F(LoaderTest, ModUsedChannelsAndCells) {
  ModSong mod;
  mod.signature = "8CHN";
  mod.channels = 8;
  mod.samples.push_back({.data = Ramp(16)});
  mod.At(0, 0, 0) = {.period = 428, .instrument = 1, .effect = 0xC, .parameter = 0x20};
  mod.At(0, 63, 3) = {.period = 1712, .instrument = 0, .effect = 0xE, .parameter = 0xD3};
  ASSERT_EQ(Load(module_writer::WriteMod(mod)), kLoadOk);
  EXPECT_EQ(engine::state.song.declared_channels, 8);
  // The highest channel holding data is 3, so 4 are used although the file declares 8.
  EXPECT_EQ(engine::state.song.used_channels, 4);
  // Instrument numbers become zero based, and effect C moves to the volume field, leaving 0x7F for
  // no effect and parameter 0.
  EXPECT_EQ(RowAt(0, 0)[0], (engine::Cell{0x40, 0x00, 0x7F, 0x00, 0x20}));
  // Period 1712 is four times 428, two octaves lower, so the high nibble of the note drops from 4
  // to 2. Instrument 0 means none and becomes 0xFF, and effect E with 0xD3 becomes effect 0x1D
  // with parameter 0x83.
  EXPECT_EQ(RowAt(0, 63)[3], (engine::Cell{0x20, 0xFF, 0x1D, 0x83, 0xFF}));
}

TEST_F(LoaderTest, ModWithMoreThan32Channels) {
  ModSong mod;
  mod.signature = "40CH";
  mod.channels = 40;
  mod.song_length = 2;
  mod.orders[1] = 1;
  mod.samples.push_back({.data = Ramp(16)});
  mod.At(1, 5, 31) = {.period = 856, .instrument = 1};
  // Channel 35 is beyond the 32 that are kept, so this cell is read and dropped.
  mod.At(1, 5, 35) = {.period = 428, .instrument = 1};
  mod.At(1, 6, 0) = {.period = 214, .instrument = 1};
  ASSERT_EQ(Load(module_writer::WriteMod(mod)), kLoadOk);
  EXPECT_EQ(engine::state.song.declared_channels, 40);
  EXPECT_EQ(engine::state.song.used_channels, 32);
  EXPECT_EQ(RowAt(1, 5)[31].note, 0x30);
  // Row 6 comes out right only if the reader also steps over the eight dropped channels at the end
  // of row 5.
  EXPECT_EQ(RowAt(1, 6)[0].note, 0x50);
  EXPECT_EQ(Dram(SampleOf(0).card_address, 16), AsBytes(Ramp(16), 16));
}

TEST_F(LoaderTest, ModSampleOver64KiB) {
  ModSong mod;
  // 100000 bytes are 50000 words, which fit the 16-bit length field of a MOD header, but the byte
  // count needs more than 16 bits.
  std::vector<int8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int8_t>(i * 7);
  mod.samples = {{.data = data}, {.data = Ramp(10)}};
  ASSERT_EQ(Load(module_writer::WriteMod(mod)), kLoadOk);
  const engine::SampleRecord& big = SampleOf(0);
  EXPECT_EQ(big.length, 100000u);
  // These 20 bytes lie on both sides of offset 65536.
  EXPECT_EQ(Dram(big.card_address + 65530, 20),
            AsBytes(std::vector<int8_t>(data.begin() + 65530, data.end()), 20));
  EXPECT_EQ(Dram(big.card_address + 99990, 10),
            AsBytes(std::vector<int8_t>(data.begin() + 99990, data.end()), 10));
  EXPECT_EQ(Dram(SampleOf(1).card_address, 10), AsBytes(Ramp(10), 10));
}

TEST_F(LoaderTest, ModInsideALargerFile) {
  ModSong mod;
  mod.samples.push_back({.data = Ramp(32)});
  const auto module = module_writer::WriteMod(mod);
  // The 0xAA filler stands in front of the module, so every position the loader takes from the
  // module has to be counted from offset 300.
  module_writer::Bytes file(300 + module.size(), 0xAA);
  std::copy(module.begin(), module.end(), file.begin() + 300);
  ASSERT_EQ(Load(file, "PACKED.DAT", 300), kLoadOk);
  // The size is that of the module alone, without the 300 bytes in front.
  EXPECT_EQ(engine::state.song.module_size, module.size());
  EXPECT_EQ(Dram(SampleOf(0).card_address, 32), AsBytes(Ramp(32), 32));
}

}  // namespace
