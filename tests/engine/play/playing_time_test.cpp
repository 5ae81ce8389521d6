// MeasurePlayingTimeMs on small modules whose playing time is worked out by
// hand. A MOD at tempo 125 ticks 50 times a second; row k of the song (k
// from 1) is read on tick k x speed as long as the speed stays 6, and the
// song ends on the tick that reads the row after the end or a backward jump.
#include <functional>
#include <string>

#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::ModCell;
using module_writer::ModSong;

constexpr uint16_t kC2 = 428;

ModCell Effect(uint8_t effect, uint8_t parameter) { return {0, 0, effect, parameter}; }

struct TimeCase {
  const char* name;
  int patterns;
  std::function<void(ModSong&)> fill;
  uint32_t milliseconds;
};
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class PlayingTimeTest : public PlayTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(PlayingTimeTest, MeasuresTheSongToItsEnd) {
  const TimeCase& c = GetParam();
  ModSong song = BasicMod(c.patterns);
  song.At(0, 0, 0) = {kC2, 1, 0, 0};
  c.fill(song);
  ASSERT_EQ(Load(module_writer::WriteMod(song), "TIME.MOD"), kLoadOk);
  EXPECT_EQ(MeasurePlayingTimeMs(), c.milliseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayingTimeTest,
    ::testing::Values(
        // 64 rows, the wrap read on tick 65 x 6 = 390: 390 / 50 s.
        TimeCase{"OnePatternWraps", 1, [](ModSong&) {}, 7800},
        // Row 1 (tick 6, at 50 ticks a second) sets speed 3 and tempo 150
        // (64 x 150 div 159 = 60 ticks a second): the wrap comes on tick
        // 6 + 64 x 3 = 198, 192 ticks after the change.
        TimeCase{"SpeedAndTempoChange", 1,
                 [](ModSong& s) {
                   s.At(0, 0, 1) = Effect(0xF, 0x03);
                   s.At(0, 0, 2) = Effect(0xF, 0x96);
                 },
                 6 * 1000 / 50 + 192 * 1000 / 60},
        // Order 0 jumps forward from its row 3 (4 rows); order 1 jumps back
        // from its row 10, the 15th row read: tick 90.
        TimeCase{"ForwardJumpPlaysOnBackwardJumpEnds", 2,
                 [](ModSong& s) {
                   s.At(0, 3, 1) = Effect(0xB, 0x01);
                   s.At(1, 10, 1) = Effect(0xB, 0x00);
                 },
                 90 * 1000 / 50},
        // Order 0 breaks from its row 9 to row 60 of order 1: 10 + 4 rows,
        // the wrap read as the 15th row, on tick 90.
        TimeCase{"PatternBreak", 2, [](ModSong& s) { s.At(0, 9, 1) = Effect(0xD, 0x60); },
                 90 * 1000 / 50},
        // Rows 1 and 2 play four times: 70 rows, the wrap on tick 71 x 6.
        TimeCase{"PatternLoop", 1,
                 [](ModSong& s) {
                   s.At(0, 1, 1) = Effect(0xE, 0x60);
                   s.At(0, 2, 1) = Effect(0xE, 0x63);
                 },
                 71 * 6 * 1000 / 50},
        // Row 1 plays three times: 66 rows, the wrap on tick 67 x 6.
        TimeCase{"PatternDelay", 1, [](ModSong& s) { s.At(0, 0, 1) = Effect(0xE, 0xE2); },
                 67 * 6 * 1000 / 50},
        // Speed 0 on row 5, read on tick 36, stops the song.
        TimeCase{"SpeedZeroStops", 1, [](ModSong& s) { s.At(0, 5, 1) = Effect(0xF, 0x00); },
                 36 * 1000 / 50},
        // 128 orders of 64 rows at speed 31 and 13 ticks a second (tempo 33)
        // last over five hours: the measure stops at 30 minutes.
        TimeCase{"LongSongStopsAtThirtyMinutes", 1,
                 [](ModSong& s) {
                   s.song_length = 128;
                   s.At(0, 0, 1) = Effect(0xF, 0x1F);
                   s.At(0, 0, 2) = Effect(0xF, 0x21);
                 },
                 30 * 60 * 1000}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST_F(PlayTest, PlayingTimeFollowsTheS3mTempoFormula) {
  // 2 x 199 div 5 = 79 ticks a second (the MOD and XM formula gives 80).
  module_writer::S3mSong song;
  song.tempo = 199;
  ASSERT_EQ(Load(module_writer::WriteS3m(song), "TEMPO.S3M"), kLoadOk);
  EXPECT_EQ(MeasurePlayingTimeMs(), 4937u);  // 390 / 79 s
}

TEST_F(PlayTest, PlayingTimeIsZeroWithoutAModule) { EXPECT_EQ(MeasurePlayingTimeMs(), 0u); }

TEST_F(PlayTest, MeasuringWhilePlayingLeavesPlaybackAndCardAlone) {
  // Row 2 pans channel 0 hard right: a measure that drove the card would
  // move the voice's pan before playback gets there.
  ModSong song = BasicMod();
  song.At(0, 0, 0) = {kC2, 1, 0, 0};
  song.At(0, 2, 0) = Effect(0x8, 0x80);
  LoadAndStart(module_writer::WriteMod(song), "BUSY.MOD");
  Ticks(9);
  const uint8_t pan_register = VoiceRegister8(0, 0x8C);
  const uint8_t row = GetRow();
  const uint32_t period = Channel(0).period;
  const uint8_t tick = Channel(0).tick;

  EXPECT_EQ(MeasurePlayingTimeMs(), 7800u);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), pan_register);
  EXPECT_EQ(GetRow(), row);
  EXPECT_EQ(Channel(0).period, period);
  EXPECT_EQ(Channel(0).tick, tick);
  EXPECT_EQ(GetLoopCount(), 0);

  Ticks(9);  // playback goes on from where it was, and reaches the pan on row 2
  EXPECT_EQ(GetRow(), 2);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 15);
}

}  // namespace
