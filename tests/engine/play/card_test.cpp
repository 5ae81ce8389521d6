// What the engine leaves on the card: voice count and rate constant, the
// commit's voice registers, loop-end preparation, uploads by port I/O and
// DMA, and the volume tables.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/front_end.h"
#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::ModSong;

// Reads card memory back byte by byte, so the tests compare what actually arrived, not what the
// engine recorded.
std::vector<uint8_t> Dram(uint32_t address, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = engine::PeekDram(address + static_cast<uint32_t>(i));
  return bytes;
}

// Eight channels still run 14 voices, the least the card uses; the other cases run one voice per
// channel. More voices lower the card's frame rate, so the constant that turns a frequency into a
// voice step has to grow with them: going from 16 to 32 voices doubles 379909 to 759819, give or
// take rounding.
TEST_F(PlayTest, VoiceCountAndRateConstantFollowTheUsedChannels) {
  struct Case {
    int channels;
    uint8_t active_voices;
    uint32_t rate_constant;
  };
  for (const Case& c :
       {Case{8, 14, 332528}, Case{16, 16, 379909}, Case{20, 20, 474580}, Case{32, 32, 759819}}) {
    ModSong song = BasicMod(1, c.channels);
    // A note in every channel makes all of them count as used.
    for (int ch = 0; ch < c.channels; ++ch) song.At(0, 0, ch) = {428, 1, 0, 0};
    ASSERT_EQ(Load(module_writer::WriteMod(song), "VOICES.MOD"), kLoadOk);
    EXPECT_EQ(GetUsedChannelCount(), c.channels);
    // The low five bits of the register hold the number of active voices minus one.
    EXPECT_EQ((VoiceRegister8(0, 0x8E) & 0x1F) + 1, c.active_voices) << c.channels;
    EXPECT_EQ(engine::RateConstant(), c.rate_constant) << c.channels;
    UnloadModule();
  }
}

TEST_F(PlayTest, CommitStartsTheVoiceAtTheSampleWithItsPitch) {
  ModSong song = BasicMod();
  song.At(0, 0, 0) = {428, 1, 0, 0};
  song.At(0, 1, 0) = {0, 0, 0x9, 0x01};  // sample offset without a note: ignored
  LoadAndStart(module_writer::WriteMod(song), "COMMIT.MOD");
  Ticks(6);
  const engine::SampleRecord& sample = engine::state.song.Instrument(0)->samples[0];
  // 8363 Hz on a card playing 44100 frames a second: 8363 x 1024 / 44100 = 194.2.
  EXPECT_EQ(VoiceRegister16(0, 0x81), 194);
  EXPECT_EQ(VoiceRegister8(0, 0x80), 0x08);  // running, forward loop
  // A card address is split over two registers: the high one holds the bits from 7 upwards, the
  // low one keeps bits 0 to 6 in its top seven bits. Address 0x1234 is 0x24 and 0x6800, and 0x24
  // << 7 | 0x6800 >> 9 gives it back.
  const uint32_t end = (uint32_t{VoiceRegister16(0, 0x84)} << 7) | (VoiceRegister16(0, 0x85) >> 9);
  const uint32_t loop = (uint32_t{VoiceRegister16(0, 0x82)} << 7) | (VoiceRegister16(0, 0x83) >> 9);
  EXPECT_EQ(end, sample.card_address + 1000);
  EXPECT_EQ(loop, sample.card_address);
  // Moves on to row 1, where the offset effect comes without a note and must leave the channel's
  // offset at zero.
  Ticks(6);
  EXPECT_EQ(Channel(0).sample_offset, 0);
}

// The card interpolates towards the value after the current one, so the engine must place a
// suitable value right behind the end. A forward loop needs the loop's first value there, while an
// unlooped or ping-pong sample needs its last one repeated.
TEST_F(PlayTest, LoopEndsRepeatTheRightBytes) {
  module_writer::XmSong song;
  auto add = [&](bool sixteen_bit, uint8_t loop_type) {
    module_writer::XmInstrument instrument;
    module_writer::XmSample sample;
    sample.sixteen_bit = sixteen_bit;
    // All 100 values differ, so a copy taken from the wrong position shows up.
    for (int i = 0; i < 100; ++i)
      sample.values.push_back(static_cast<int16_t>(sixteen_bit ? i * 300 - 9000 : i - 50));
    // XM loop fields are in bytes, so positions given in values are doubled for 16-bit samples.
    const uint32_t unit = sixteen_bit ? 2 : 1;
    sample.loop_type = loop_type;
    sample.loop_start = loop_type ? 10 * unit : 0;
    sample.loop_length = loop_type ? 60 * unit : 0;  // loop end 70 inside the length
    instrument.samples.push_back(sample);
    song.instruments.push_back(instrument);
  };
  // The order of these calls gives the instrument numbers used in the cases below.
  add(false, 0);
  add(false, 1);
  add(true, 1);
  add(true, 2);
  add(true, 0);
  ASSERT_EQ(Load(module_writer::WriteXm(song), "LOOPS.XM"), kLoadOk);
  struct Case {
    int instrument;
    uint32_t copied_from;  // byte offset whose value follows the end
    uint32_t bytes;
  };
  // Offsets are in bytes. Unlooped samples repeat value 99, at byte 99 or 198. Forward loops
  // repeat value 10, at byte 10 or 20. The ping-pong loop ends at value 70, so it repeats value 69
  // at byte 138.
  for (const Case& c :
       {Case{0, 99, 1}, Case{1, 10, 1}, Case{2, 20, 2}, Case{3, 138, 2}, Case{4, 198, 2}}) {
    const engine::SampleRecord& sample = engine::state.song.Instrument(c.instrument)->samples[0];
    EXPECT_EQ(Dram(sample.card_address + sample.end, c.bytes),
              Dram(sample.card_address + c.copied_from, c.bytes))
        << "instrument " << c.instrument;
  }
}

// One upload; a dma of 0 means port I/O, and any other value is the channel used.
struct UploadCase {
  const char* name;
  uint8_t dma;
  uint32_t card_address;
  uint32_t bytes;
  engine::SampleFormat format;
};
// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

class UploadTest : public PlayTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTest, ReachesTheCardWhole) {
  const UploadCase& c = GetParam();
  MakeMachine(11, c.dma);
  engine::ResetCard(4);
  engine::SetUploadByDma(c.dma != 0);
  ASSERT_EQ(engine::UploadByDma(), c.dma != 0);
  std::vector<uint8_t> data(c.bytes);
  // The i * 7 part repeats every 256 bytes, so i / 256 shifts each block by one: byte 0 is 0 and
  // byte 256 is 1. A block that is lost, repeated or swapped therefore changes the result.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  std::copy(data.begin(), data.end(), engine::ReadBuffer());
  engine::UploadSample(c.bytes, c.card_address, c.format);
  if (c.format == engine::SampleFormat::kUnsigned8) {
    // Unsigned data must arrive as signed, which flips the top bit: 0x80 becomes 0x00. The upload
    // is already done, so this changes just the expectation.
    for (uint8_t& byte : data) byte ^= 0x80;
  }
  EXPECT_EQ(Dram(c.card_address, c.bytes), data);
}

// Two cases run over a 256 KiB boundary: 0x3F800 + 0x1000 passes 0x40000, and 0xBFF00 + 0x800
// passes 0xC0000. The 65536-byte cases fill a whole 64 KiB transfer.
INSTANTIATE_TEST_SUITE_P(
    Table, UploadTest,
    ::testing::Values(
        UploadCase{"Ports", 0, 0x100, 3000, engine::SampleFormat::kSigned8},
        UploadCase{"PortsUnsigned", 0, 0x100, 3000, engine::SampleFormat::kUnsigned8},
        UploadCase{"Dma64KiB", 1, 0x20000, 65536, engine::SampleFormat::kSigned8},
        UploadCase{"DmaAcrossABank", 1, 0x3F800, 0x1000, engine::SampleFormat::kSigned8},
        UploadCase{"DmaUnsigned", 3, 0x40, 5000, engine::SampleFormat::kUnsigned8},
        UploadCase{"Dma16BitChannel64KiB", 5, 0x80000, 65536, engine::SampleFormat::kSigned16},
        UploadCase{"Dma16BitChannelAcrossABank", 7, 0xBFF00, 0x800,
                   engine::SampleFormat::kSigned16}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

// The card takes DMA only on the channels its latch can name (1, 3, 5, 6, 7):
// with channel 2 no transfer ever reaches terminal count.
TEST_F(PlayTest, DmaThatNeverFinishesUploadsByPortsAndSaysSoOnce) {
  MakeMachine(11, 2);
  // Static because the sink is a lambda without captures; it is cleared in case the test runs more
  // than once in a process.
  static std::string console;
  console.clear();
  pc::ConsoleSetHostSink([](std::string_view text, void*) { console += text; }, nullptr);
  ModSong song = BasicMod();
  song.samples[0].data.resize(3000);
  song.samples[0].loop_length_words = 1;  // no loop: all 3000 bytes are played
  for (size_t i = 0; i < 3000; ++i) song.samples[0].data[i] = static_cast<int8_t>(i * 7 + i / 256);
  // A second sample makes the engine upload again after the first stall, which must work without a
  // second message.
  song.samples.push_back(song.samples[0]);
  song.At(0, 0, 0) = {428, 1, 0, 0};
  for (int load = 0; load < 2; ++load) {
    ASSERT_EQ(Load(module_writer::WriteMod(song), "STALL.MOD", 1), kLoadOk);
    // The DMA setting stays on after a stall, so samples are still placed on 32-byte boundaries
    // even though ports carry the data.
    EXPECT_TRUE(engine::UploadByDma());
    for (int instrument = 0; instrument < 2; ++instrument) {
      const engine::SampleRecord& sample = engine::state.song.Instrument(instrument)->samples[0];
      EXPECT_EQ(sample.card_address % 32, 0u) << "placed for DMA";
      std::vector<uint8_t> expected(song.samples[0].data.begin(), song.samples[0].data.end());
      EXPECT_EQ(Dram(sample.card_address, 3000), expected) << "load " << load;
    }
    UnloadModule();
  }
  const std::string message =
      "GUS DMA channel 2 does not finish its transfers: samples are uploaded by port I/O.\r\n";
  // Two loads of two samples each, yet the message appears once.
  EXPECT_EQ(console, message);
  // Naming the channel again tries DMA again.
  SetGusDma(2);
  ASSERT_EQ(Load(module_writer::WriteMod(song), "STALL.MOD", 1), kLoadOk);
  EXPECT_EQ(console, message + message);
  // Detaches the sink so that console output of later tests is not collected here.
  pc::ConsoleSetHostSink(nullptr, nullptr);
}

// An entry is a small floating-point number: the top four bits are the exponent, the next eight
// the mantissa. 0xE7E0 is 2^14 x (1 + 126/256) = 24448 and 0xF7F0 is 49024, so entry 128 is about
// half of entry 256.
TEST(VolumeTable, FixedPointsAndShape) {
  struct Point {
    int index;
    uint16_t volume;
  };
  for (const Point& p :
       {Point{0, 0x4000}, Point{1, 0x7000}, Point{2, 0x7FF0}, Point{3, 0x8FF0}, Point{4, 0x9400},
        Point{8, 0xA600}, Point{16, 0xB700}, Point{32, 0xC780}, Point{64, 0xD7C0},
        Point{128, 0xE7E0}, Point{192, 0xF1F0}, Point{255, 0xF7E0}, Point{256, 0xF7F0}}) {
    EXPECT_EQ(engine::kVolumeTable[p.index], p.volume) << p.index;
  }
  // About i/256 of full amplitude throughout, rising step by step.
  auto amplitude = [](uint16_t v) { return std::ldexp(1.0 + ((v >> 4) & 0xFF) / 256.0, v >> 12); };
  for (int i = 1; i <= 256; ++i) {
    EXPECT_GE(engine::kVolumeTable[i], engine::kVolumeTable[i - 1]) << i;
    // A relative tolerance, 20 percent below entry 32 and 3 percent from there on; for entry 128
    // it is 0.015.
    const double tolerance =
        (i < 32 ? 0.2 : 0.03) * i / 256.0;  // the low fixed points lie below i/256
    if (i >= 4) {
      EXPECT_NEAR(amplitude(engine::kVolumeTable[i]) / amplitude(0xF7F0), i / 256.0, tolerance)
          << i;
    }
  }
}

TEST(VolumeTable, WorkingTableFromTheAmplification) {
  // Entry 128 (0xE7E0) scaled above silence by factor/64: 64 keeps it, 62
  // gives 0x4000 + 0xA7E0 x 62 / 64 = 0xE2A1, 54 gives 0xCDA5, 16 gives 0x69F8.
  struct Case {
    uint8_t amplification;
    uint16_t used_channels;
    uint16_t entry_128;
  };
  // Amplification 0xFF lets the number of used channels pick the factor, so more channels are
  // quieter. The last two cases set it directly: 48 leaves the entry unchanged and 0 gives the
  // factor 16.
  for (const Case& c : {Case{0xFF, 4, 0xE7E0}, Case{0xFF, 8, 0xE2A1}, Case{0xFF, 32, 0xCDA5},
                        Case{48, 4, 0xE7E0}, Case{0, 4, 0x69F8}}) {
    engine::BuildWorkVolumeTable(c.amplification, c.used_channels);
    // Scaling applies to the distance above 0x4000, so silence stays put under any factor.
    EXPECT_EQ(engine::WorkVolume(0), 0x4000);
    EXPECT_EQ(engine::WorkVolume(128), c.entry_128)
        << int{c.amplification} << " " << c.used_channels;
  }
  // The top entry lies 0xB7F0 above silence, so a factor much above 64 would pass 16 bits. It must
  // stop at 0xFFF0, not wrap round to a quiet value.
  engine::BuildWorkVolumeTable(0xF0, 4);  // far beyond the scale: held at its top
  EXPECT_EQ(engine::WorkVolume(256), 0xFFF0);
  // The table outlives this test, so it is left at the unscaled volumes.
  engine::BuildWorkVolumeTable(0xFF, 4);
}

}  // namespace
