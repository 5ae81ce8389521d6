// Row and tick actions of the engine effects, played from small MOD and S3M
// files tick by tick. At speed 6 row r starts on tick 6 x (r + 1).
#include <functional>
#include <vector>

#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::ModCell;
using module_writer::ModSong;

constexpr uint16_t kC2 = 428;  // ProTracker period of C-2: engine period 1712
constexpr uint16_t kC3 = 214;

// Playing RowTick(r) ticks ends just after the first tick of row r. Adding 5 plays the row to its
// end at speed 6, and subtracting 1 stops right before it, so that a check can run the row's first
// tick itself.
int RowTick(int row) { return 6 * (row + 1); }

// fill edits the song before it is written to a file; check runs after the given ticks and may
// play on by itself. Cases with 0 ticks do all their playing in check.
struct TickCase {
  const char* name;
  std::function<void(ModSong&)> fill;
  int ticks;  // ticks played before the check
  std::function<void()> check;
};
void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }

class ModEffectTest : public PlayTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(ModEffectTest, PlaysAsTheEffectTableSays) {
  ModSong song = BasicMod(2);
  GetParam().fill(song);
  LoadAndStart(module_writer::WriteMod(song), "EFFECT.MOD");
  Ticks(GetParam().ticks);
  GetParam().check();
}

// Uses instrument 1; Effect below leaves period and instrument at 0, so its cell runs a command on
// the note already sounding.
const ModCell Note(uint16_t period, uint8_t effect = 0, uint8_t parameter = 0) {
  return {period, 1, effect, parameter};
}
const ModCell Effect(uint8_t effect, uint8_t parameter) { return {0, 0, effect, parameter}; }

INSTANTIATE_TEST_SUITE_P(
    Table, ModEffectTest,
    ::testing::Values(
        TickCase{"NoteStartsOnTheSixthTick", [](ModSong& s) { s.At(0, 0, 0) = Note(kC2); }, 5,
                 [] {
                   // The song begins with a full row countdown: after five ticks nothing has
                   // started, and the sixth plays row 0.
                   EXPECT_EQ(Channel(0).restart_request, 0);
                   EXPECT_EQ(GetOrder(), 0);
                   Ticks(1);
                   EXPECT_EQ(Channel(0).period, 1712u);
                   EXPECT_EQ(GetChannelOctave(0), 4);
                   EXPECT_EQ(GetChannelSemitone(0), 0);
                   // 8363 Hz on a card playing 44100 frames a second: 8363 x 1024 / 44100.
                   EXPECT_EQ(GetChannelTraceValues(0).frequency, 194);
                 }},
        TickCase{"PortamentoUpSlidesFourUnitsPerStep",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x1, 0x02); }, RowTick(0) + 5,
                 [] { EXPECT_EQ(Channel(0).period, 1672u); }},  // 5 steps of 8
        TickCase{"PortamentoDownStopsAtTheMaximumPeriod",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(1712, 0x2, 0xFF);  // engine period 6848, 1020 more a tick
                   // Five rows are needed to hit the limit. Each slides on the five ticks after
                   // its first, so four rows give 6848 + 20 x 1020 = 27248, just short of 27392,
                   // while five would give 32348.
                   for (int row = 1; row < 5; ++row) s.At(0, row, 0) = Effect(0x2, 0xFF);
                 },
                 RowTick(4) + 5, [] { EXPECT_EQ(Channel(0).period, 27392u); }},
        TickCase{"ParameterMemoryIsSharedByAllEffects",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2, 0xA, 0x04);
                   // The zero parameter recalls the 0x04 of the volume slide in row 0, though the
                   // command differs: 4 x 4 = 16 units a tick, and 1712 - 2 x 16 = 1680.
                   s.At(0, 1, 0) = Effect(0x1, 0x00);
                 },
                 RowTick(1) + 2, [] { EXPECT_EQ(Channel(0).period, 1680u); }},  // 2 steps of 16
        TickCase{"VolumeSlideDownStopsAtZero",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0xA, 0x0F); }, RowTick(0) + 5,
                 [] { EXPECT_EQ(GetChannelVolume(0), 0); }},
        TickCase{"VolumeSlideUpFromSetVolume",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2, 0xC, 10);
                   // The upper digit raises the volume by 2 on each of the five ticks after the
                   // row's first: 10 + 5 x 2 = 20.
                   s.At(0, 1, 0) = Effect(0xA, 0x20);
                 },
                 RowTick(1) + 5, [] { EXPECT_EQ(GetChannelVolume(0), 20); }},
        TickCase{"ArpeggioCyclesThroughThreeNotes",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x0, 0x47); }, RowTick(0),
                 [] {
                   // C, E and G of octave 4: 332528 div 1712, 1359 and 1143.
                   std::vector<uint16_t> heard;
                   // The first tick of the row has already been played, so each value is read
                   // before the next tick. Six ticks cover the cycle of base note, +4 and +7
                   // semitones twice.
                   for (int tick = 0; tick < 6; ++tick) {
                     heard.push_back(GetChannelTraceValues(0).frequency);
                     Ticks(1);
                   }
                   EXPECT_EQ(heard, (std::vector<uint16_t>{194, 244, 290, 194, 244, 290}));
                 }},
        TickCase{"TonePortamentoReachesItsTargetWithoutOvershoot",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2);
                   s.At(0, 1, 0) = {kC3, 0, 0x3, 0x30};  // 192 units a tick toward 856
                 },
                 RowTick(1) + 3,
                 [] {
                   EXPECT_EQ(Channel(0).period, 1136u);  // 3 steps of 192
                   Ticks(2);
                   // The fourth step gives 944 and a full fifth one would give 752, so the slide
                   // has to stop at the target, 856.
                   EXPECT_EQ(Channel(0).period, 856u);
                   EXPECT_EQ(GetChannelOctave(0), 5);
                 }},
        TickCase{"VibratoLeavesTheBasePitch",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x4, 0x8F); }, RowTick(0) + 2,
                 [] {
                   // The vibrato shows up in the trace frequency, which is what this tick plays.
                   // The channel's own period and frequency stay as the note set them, so the
                   // swing does not add up from tick to tick.
                   EXPECT_EQ(Channel(0).period, 1712u);
                   EXPECT_NE(GetChannelTraceValues(0).frequency, 194);
                   EXPECT_EQ(Channel(0).frequency, 194u);
                 }},
        TickCase{"VibratoWaveformIsShared",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2);
                   // The command sits on channel 1, but the waveform it sets is kept in the
                   // playback state and not in a channel.
                   s.At(0, 0, 1) = Effect(0xE, 0x41);
                 },
                 RowTick(0), [] { EXPECT_EQ(engine::state.play.playback.vibrato_waveform, 1); }},
        TickCase{"NoteCutSilencesOnItsTick",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0xE, 0xC2); }, RowTick(0) + 1,
                 [] {
                   // EC2 cuts on tick 2 of the row, counted from 0. Tick 1 has just been played,
                   // so the volume is still full.
                   EXPECT_EQ(GetChannelVolume(0), 64);
                   Ticks(1);
                   EXPECT_EQ(GetChannelVolume(0), 0);
                 }},
        TickCase{"NoteDelayStartsTheNoteOnItsTick",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0xE, 0xD3); }, RowTick(0),
                 [] {
                   EXPECT_EQ(Channel(0).note_started, 0);
                   // Calling ProcessTick without the commits lets the request be read just as the
                   // tick left it. ED3 waits for tick 3, the third call here.
                   engine::ProcessTick();
                   engine::ProcessTick();
                   EXPECT_EQ(Channel(0).restart_request, 0);
                   engine::ProcessTick();
                   EXPECT_EQ(Channel(0).restart_request, engine::kRestartStart);
                   EXPECT_EQ(GetChannelTriggered(0), 1);
                 }},
        TickCase{"RetriggerCountCarriesIntoTheNextRow",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2, 0xE, 0x93);
                   s.At(0, 1, 0) = Effect(0xE, 0x93);
                 },
                 RowTick(0),
                 [] {
                   std::vector<int> restarts;
                   // Tick 0 of row 0 is already played; ticks 1 to 5 finish that row and 6 to 11
                   // are row 1. The request is read before the commits run.
                   for (int tick = 1; tick < 12; ++tick) {
                     engine::ProcessTick();
                     if (Channel(0).restart_request == engine::kRestartStart)
                       restarts.push_back(tick);
                     engine::CommitRampDown();
                     engine::CommitVoices();
                   }
                   // Ticks 3 and 6 of the first row; the second row's first tick is tick 6.
                   EXPECT_EQ(restarts, (std::vector<int>{3, 6, 9}));
                 }},
        TickCase{"SampleOffsetPastTheEndStopsAModNote",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x9, 0x20); },  // 8192 bytes into 1000
                 RowTick(0) - 1,
                 [] {
                   // This is the first tick of row 0, run without the commits so that the request
                   // can be inspected. The offset 0x20 x 256 = 8192 lies past the sample's end, so
                   // the voice is told to stop instead of start.
                   engine::ProcessTick();
                   EXPECT_EQ(Channel(0).restart_request, engine::kRestartStop);
                   EXPECT_EQ(Channel(0).sample_offset, 0);
                 }},
        TickCase{"SampleOffsetWithinTheSample",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x9, 0x02); }, RowTick(0) - 1,
                 [] {
                   engine::ProcessTick();
                   EXPECT_EQ(Channel(0).restart_request, engine::kRestartStart);
                   // The parameter counts in units of 256 bytes: 2 x 256 = 512, inside the sample.
                   EXPECT_EQ(Channel(0).sample_offset, 512);
                 }},
        TickCase{"SpeedZeroEndsTheSong", [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0xF, 0x00); },
                 RowTick(0) + 30,
                 [] {
                   // 255 in the loop count marks the ended song. The 30 extra ticks would be five
                   // rows at speed 6, yet the row stays at 0.
                   EXPECT_EQ(GetLoopCount(), 255);
                   EXPECT_EQ(GetRow(), 0);
                 }},
        TickCase{"TempoOf32IsIgnored", [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0xF, 0x20); },
                 RowTick(0), [] { EXPECT_EQ(GetTempo(), 125); }},
        TickCase{"SetTempoAndSpeed",
                 [](ModSong& s) {
                   // One command sets both values, chosen by the size of its parameter: 0x96 is
                   // tempo 150 and 0x03 is speed 3. Placed on two channels of one row, both take
                   // effect.
                   s.At(0, 0, 0) = Note(kC2, 0xF, 0x96);
                   s.At(0, 0, 1) = Effect(0xF, 0x03);
                 },
                 RowTick(0) + 3,
                 [] {
                   EXPECT_EQ(GetTempo(), 150);
                   EXPECT_EQ(GetSpeed(), 3);
                   EXPECT_EQ(GetRow(), 1);  // the row already lasted 3 ticks
                 }},
        TickCase{"PatternBreakOnTheLastOrderWrapsToTheFirst",
                 [](ModSong& s) {
                   s.song_length = 2;
                   // A restart order of 1 tells the two wraps apart: a break on the last order
                   // goes to order 0, while running off the end, in the next case, goes to the
                   // restart order.
                   s.restart = 1;
                   s.At(1, 0, 0) = Note(kC2, 0xD, 0x05);
                 },
                 RowTick(64) + 6,
                 [] {
                   EXPECT_EQ(GetOrder(), 0);
                   EXPECT_EQ(GetRow(), 5);
                   EXPECT_EQ(GetLoopCount(), 1);
                 }},
        TickCase{"RunningOffTheEndWrapsToTheRestartOrder",
                 [](ModSong& s) {
                   s.song_length = 2;
                   s.restart = 1;
                   // Two orders of 64 rows make 128, so RowTick(128) is the first tick after the
                   // last row.
                   s.At(0, 0, 0) = Note(kC2);
                 },
                 RowTick(128),
                 [] {
                   EXPECT_EQ(GetOrder(), 1);
                   EXPECT_EQ(GetRow(), 0);
                   EXPECT_EQ(GetLoopCount(), 1);
                 }},
        TickCase{"PositionJumpWithBreakRowInTheSameRow",
                 [](ModSong& s) {
                   s.At(0, 3, 0) = Note(kC2, 0xD, 0x07);
                   // The two commands combine: the jump supplies the order and the break supplies
                   // the row. Moving forward to order 1 is not counted as a loop.
                   s.At(0, 3, 1) = Effect(0xB, 0x01);
                 },
                 RowTick(4),
                 [] {
                   EXPECT_EQ(GetOrder(), 1);
                   EXPECT_EQ(GetRow(), 7);
                   EXPECT_EQ(GetLoopCount(), 0);
                 }},
        TickCase{"PositionJumpPastTheEndWrapsToTheRestartOrder",
                 [](ModSong& s) {
                   s.song_length = 2;
                   s.restart = 1;
                   // Order 7 does not exist in a song of two orders, so the jump goes to the
                   // restart order, and this wrap counts as a loop.
                   s.At(0, 0, 0) = Effect(0xB, 0x07);
                 },
                 RowTick(1),
                 [] {
                   EXPECT_EQ(GetOrder(), 1);
                   EXPECT_EQ(GetRow(), 0);
                   EXPECT_EQ(GetLoopCount(), 1);
                 }},
        TickCase{"BackwardJumpCountsALoop", [](ModSong& s) { s.At(0, 2, 0) = Effect(0xB, 0x00); },
                 RowTick(3),
                 [] {
                   // The jump leads from order 0 to order 0, so a jump to the order already
                   // playing counts as a loop too.
                   EXPECT_EQ(GetOrder(), 0);
                   EXPECT_EQ(GetRow(), 0);
                   EXPECT_EQ(GetLoopCount(), 1);
                 }},
        TickCase{"PatternLoopRepeatsItsRows",
                 [](ModSong& s) {
                   s.At(0, 1, 0) = Note(kC2, 0xE, 0x60);
                   // E60 on row 1 marks the start and E62 jumps back twice, so rows 1 and 2 are
                   // heard three times in all.
                   s.At(0, 2, 0) = Effect(0xE, 0x62);
                 },
                 0,
                 [] {
                   std::vector<int> rows;
                   for (int r = 0; r < 8; ++r) {
                     // Starting from tick 0, every six ticks end on the first tick of a row, so
                     // the list gets one entry for each row length played.
                     Ticks(6);
                     rows.push_back(GetRow());
                   }
                   EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 2, 1, 2, 3}));
                 }},
        TickCase{"PatternLoopEndingOnADelayedRowJumpsAfterTheDelay",
                 [](ModSong& s) {
                   s.At(0, 2, 0) = Effect(0xE, 0x60);
                   s.At(0, 3, 0) = Effect(0xE, 0x62);
                   // The delay gives row 3 a second turn in each pass, and the jump back waits for
                   // it. The repeated turn does not use up a loop: there are still two jumps back,
                   // then row 4.
                   s.At(0, 3, 1) = Effect(0xE, 0xE1);
                 },
                 0,
                 [] {
                   std::vector<int> rows;
                   for (int r = 0; r < 12; ++r) {
                     Ticks(6);
                     rows.push_back(GetRow());
                   }
                   EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 3, 2, 3, 3, 2, 3, 3, 4}));
                 }},
        TickCase{"PatternDelayRepeatsTheRowWithoutNewNotes",
                 [](ModSong& s) { s.At(0, 1, 0) = Note(kC2, 0xE, 0xE2); }, 0,
                 [] {
                   std::vector<int> rows;
                   int restarts = 0;
                   // Five row lengths: row 0, row 1 with its two repeats, and row 2. The restart
                   // count has to stay at 1 although row 1 lasts three turns.
                   for (int t = 0; t < 6 * 5; ++t) {
                     engine::ProcessTick();
                     if (Channel(0).restart_request == engine::kRestartStart) ++restarts;
                     engine::CommitVoices();
                     // t counts from 0, so t = 5, 11, 17 and so on are the ticks on which a row
                     // starts.
                     if (t % 6 == 5) rows.push_back(GetRow());
                   }
                   EXPECT_EQ(rows, (std::vector<int>{0, 1, 1, 1, 2}));
                   EXPECT_EQ(restarts, 1);
                 }},
        TickCase{"PatternDelayHasNoEffectAtSpeedOne",
                 [](ModSong& s) {
                   s.At(0, 0, 0) = Note(kC2, 0xF, 0x01);
                   s.At(0, 0, 1) = Effect(0xE, 0xE3);
                 },
                 RowTick(0),
                 [] {
                   std::vector<int> rows;
                   // At speed 1 every tick is a row. A delay that worked would hold row 0, but the
                   // next three ticks reach rows 1, 2 and 3.
                   for (int t = 0; t < 3; ++t) {
                     Ticks(1);
                     rows.push_back(GetRow());
                   }
                   EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
                 }},
        TickCase{"PanningCommandSetsThePan",
                 [](ModSong& s) { s.At(0, 0, 0) = Note(kC2, 0x8, 0x40); }, RowTick(0),
                 [] { EXPECT_EQ(GetChannelPanning(0), 127); }}),  // 0x40 of 0x80: half of 255
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// ((periodFactor x P[semitone x 64 + fine]) >> 8) >> octave, with
// P[k] = round(1712 x 2^(-k / 768)) worked out apart from the program:
// P[0] = 1712, P[64] = 1616, P[337] = 1263, P[616] = 982, P[767] = 857.
TEST(PitchTables, NotePeriodsFollowThePeriodTable) {
  struct Case {
    uint32_t period_factor;
    int semitone, fine, octave;
    uint32_t period;
  };
  // Factor 4096 gives the table value itself at octave 4, as 4096 / 256 / 16 is 1. Both shifts
  // drop fractions: for 3893 at index 5 x 64 + 17 = 337, 3893 x 1263 >> 8 is 19206, and >> 3 gives
  // 2400, not 2401.
  for (const Case& c :
       {Case{4096, 0, 0, 4, 1712}, Case{4096, 1, 0, 4, 1616}, Case{4096, 11, 63, 4, 857},
        Case{4096, 0, 0, 0, 27392}, Case{4096, 0, 0, 9, 53}, Case{3893, 5, 17, 3, 2400},
        Case{4339, 9, 40, 6, 260}}) {
    EXPECT_EQ(engine::NotePeriod(c.period_factor, c.semitone, c.fine, c.octave), c.period)
        << c.period_factor << " " << c.semitone << " " << c.fine << " " << c.octave;
  }
}

// The same effects where S3M files behave otherwise.
TEST_F(PlayTest, S3mSampleOffsetPastTheEndPlaysFromTheStart) {
  module_writer::S3mSong song;
  module_writer::S3mSample sample;
  sample.data.assign(1000, 0x80);
  song.samples.push_back(sample);
  song.patterns[0].cells[0][0] = {0x40, 1, 255, 15, 0x20};  // O20
  LoadAndStart(module_writer::WriteS3m(song), "OFFSET.S3M");
  // Five ticks stop right before row 0. Its first tick is then run without the commits, so the
  // request can be read. The offset of 8192 exceeds the 1000 bytes, and here the note starts at 0
  // where a MOD note stops.
  for (int i = 0; i < 5; ++i) Ticks(1);
  engine::ProcessTick();
  EXPECT_EQ(Channel(0).restart_request, engine::kRestartStart);
  EXPECT_EQ(Channel(0).sample_offset, 0);
}

TEST_F(PlayTest, S3mNoteCutSilencesAtOnce) {
  // After the cut, the row-2 note sounds only with a volume or an instrument of its own.
  struct Case {
    module_writer::S3mCell later_note;
    int volume_after;
  };
  // Cell fields are note, instrument, volume, effect and parameter, with 255 for no volume. A bare
  // note keeps the silence, a volume of 32 sets 32, and an instrument brings back its sample's 64.
  const Case cases[] = {
      {{0x40, 0, 255, 0, 0}, 0}, {{0x40, 0, 32, 0, 0}, 32}, {{0x40, 1, 255, 0, 0}, 64}};
  for (const Case& c : cases) {
    module_writer::S3mSong song;
    module_writer::S3mSample sample;
    sample.data.assign(1000, 0x80);
    song.samples.push_back(sample);
    song.patterns[0].cells[0][0] = {0x40, 1, 255, 0, 0};
    // Note 254 is the cut. Rows 0, 1 and 2 start on ticks 6, 12 and 18, so each check below
    // follows the first tick of its row.
    song.patterns[0].cells[1][0] = {254, 0, 255, 0, 0};
    song.patterns[0].cells[2][0] = c.later_note;
    LoadAndStart(module_writer::WriteS3m(song), "CUT.S3M");
    Ticks(6);
    EXPECT_EQ(GetChannelVolume(0), 64);
    Ticks(6);
    EXPECT_EQ(GetChannelVolume(0), 0);
    Ticks(6);
    EXPECT_EQ(GetChannelVolume(0), c.volume_after)
        << int{c.later_note.instrument} << " " << int{c.later_note.volume};
    UnloadModule();
  }
}

TEST_F(PlayTest, S3mVolumeSlidesFromTheParameterTable) {
  struct Case {
    uint8_t info;
    int expected_after_row;  // volume 32 at the start, speed 6
  };
  // A zero digit means a slide on each of the five later ticks: 0x0F would take 32 to -43 and
  // stops at 0, and 0x20 gives 32 + 5 x 2 = 42. An F beside a nonzero digit moves the volume once:
  // 0xF3 down 3 to 29, 0x3F up 3 to 35.
  const Case cases[] = {{0x0F, 0}, {0x20, 42}, {0xF3, 29}, {0x3F, 35}};
  for (const Case& c : cases) {
    module_writer::S3mSong song;
    module_writer::S3mSample sample;
    sample.data.assign(100, 0x80);
    sample.volume = 32;
    song.samples.push_back(sample);
    song.patterns[0].cells[0][0] = {0x40, 1, 255, 4, c.info};  // D
    LoadAndStart(module_writer::WriteS3m(song), "SLIDE.S3M");
    // Row 0 lasts from tick 6 to tick 11; tick 12 starts row 1, so the slide is complete when the
    // volume is read.
    Ticks(12);
    EXPECT_EQ(GetChannelVolume(0), c.expected_after_row) << std::hex << int{c.info};
    UnloadModule();
  }
}

}  // namespace
