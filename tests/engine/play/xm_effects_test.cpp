// The effects an XM file reaches: modulation, tremor, retrigger volume
// changes, fine and extra-fine slides in linear mode, global volume and
// panning slides, envelope position and the instrument's auto-vibrato.
#include <functional>
#include <vector>

#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::XmCell;
using module_writer::XmSong;

// XM effect numbers as the file has them (letters from A = 10).
constexpr uint8_t kXmTremolo = 0x7;
constexpr uint8_t kXmExtended = 0xE;
constexpr uint8_t kXmGlobalSlide = 17;       // H
constexpr uint8_t kXmEnvelopePosition = 21;  // L
constexpr uint8_t kXmPanSlide = 25;          // P
constexpr uint8_t kXmRetrigger = 27;         // R
constexpr uint8_t kXmTremor = 29;            // T
constexpr uint8_t kXmExtraFine = 33;         // X

// cell goes into row 0 of channel 0, and fill can add the instrument settings an effect needs.
// check is a function because each case looks at different state and some run more ticks
// themselves.
struct XmCase {
  const char* name;
  std::function<void(XmSong&)> fill;  // instrument 1 and the first row's cell are set already
  XmCell cell;
  std::function<void()> check;  // called on the row's first tick, after it
};
void PrintTo(const XmCase& c, std::ostream* out) { *out << c.name; }

class XmEffectTest : public PlayTest, public ::testing::WithParamInterface<XmCase> {};

TEST_P(XmEffectTest, PlaysAsTheEffectTableSays) {
  XmSong song;
  module_writer::XmInstrument instrument;
  module_writer::XmSample sample;
  sample.values.assign(2000, 40);
  sample.loop_type = 1;
  sample.loop_length = 2000;
  instrument.samples.push_back(sample);
  song.instruments.push_back(instrument);
  song.patterns[0].At(0, 0, song.channels) = GetParam().cell;
  GetParam().fill(song);
  LoadAndStart(module_writer::WriteXm(song), "EFFECT.XM");
  // At speed 6 the first row is read on the sixth tick, so check starts with that tick done, and
  // its first Ticks(1) is the row's second tick, where the per-tick effects begin to move.
  Ticks(6);
  GetParam().check();
}

// Entry 0 is the volume after the row's second tick, since the first has run before check is
// called.
std::vector<int> VolumesOverTicks(int ticks) {
  std::vector<int> volumes;
  for (int i = 0; i < ticks; ++i) {
    Ticks(1);
    volumes.push_back(GetChannelVolume(0));
  }
  return volumes;
}

void Nothing(XmSong&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, XmEffectTest,
    ::testing::Values(
        XmCase{"TremoloSwingsAroundTheBaseVolume", Nothing,
               XmCell{49, 1, 0x10 + 32, kXmTremolo, 0x44},
               [] {
                 // Phases 16 and 32 of the sine: 98 and 181, times depth 4, >> 6.
                 EXPECT_EQ(VolumesOverTicks(2), (std::vector<int>{38, 43}));
                 // The swing goes into the sounding volume, 32 + 6 = 38 and 32 + 11 = 43, while
                 // the base stays at the 32 set by the volume column.
                 EXPECT_EQ(Channel(0).base_volume, 32);
               }},
        XmCase{"TremorAlternatesOnAndOff", Nothing, XmCell{49, 1, 0, kXmTremor, 0x21},
               [] {
                 // These are the row's second to fifth ticks: two with sound, one silent, then
                 // sound again at the full volume.
                 EXPECT_EQ(VolumesOverTicks(4), (std::vector<int>{64, 64, 0, 64}));
               }},
        XmCase{"RetriggerLowersTheVolumeEachTime", Nothing, XmCell{49, 1, 0, kXmRetrigger, 0x52},
               [] {
                 // The low digit 2 retriggers every second tick and the high digit 5 takes off 16
                 // each time: 64, 48, 32.
                 EXPECT_EQ(VolumesOverTicks(5), (std::vector<int>{64, 48, 48, 32, 32}));
               }},
        XmCase{"ExtraFinePortamentoUpOnce", Nothing, XmCell{49, 1, 0, kXmExtraFine, 0x13},
               [] {
                 // The slide is made on the row's first tick, so 3 is there already and two more
                 // ticks must not add to it.
                 EXPECT_EQ(Channel(0).fine, 3);
                 Ticks(2);
                 EXPECT_EQ(Channel(0).fine, 3);
               }},
        XmCase{"FinePortamentoUpOnce", Nothing, XmCell{49, 1, 0, kXmExtended, 0x12},
               [] {
                 // A fine step counts four times an extra-fine one: 2 x 4 = 8 sixty-fourths of a
                 // semitone.
                 EXPECT_EQ(Channel(0).fine, 8);
                 Ticks(2);
                 EXPECT_EQ(Channel(0).fine, 8);
               }},
        XmCase{"GlobalVolumeSlidesDown", Nothing, XmCell{49, 1, 0, kXmGlobalSlide, 0x02},
               [] {
                 // The row's first tick does not slide, so five ticks of 2 take the volume from 64
                 // to 54.
                 Ticks(5);
                 EXPECT_EQ(GetGlobalVolume(), 54);
               }},
        XmCase{"PanningSlidesRight", Nothing, XmCell{49, 1, 0, kXmPanSlide, 0x40},
               [] {
                 Ticks(5);
                 EXPECT_EQ(GetChannelPanning(0), 148);
               }},
        XmCase{"SetEnvelopePosition",
               [](XmSong& song) {
                 // The value falls by 6.4 a tick and so gives the position away: an envelope begun
                 // at its first point would still be near 64.
                 song.instruments[0].volume_envelope.points = {{0, 64}, {10, 0}};
                 song.instruments[0].volume_envelope.type = 0x01;
               },
               XmCell{49, 1, 0, kXmEnvelopePosition, 0x05},
               [] {
                 // Position 5, then this tick's step: 64 - 64 x 6 / 10.
                 EXPECT_EQ(Channel(0).volume_envelope.current_value, 26);
               }},
        XmCase{"AutoVibratoFollowsItsWaveform",
               [](XmSong& song) {
                 song.instruments[0].vibrato_depth = 8;
                 song.instruments[0].vibrato_rate = 64;
               },
               XmCell{49, 1, 0, 0, 0},
               [] {
                 // Rate 64 moves a quarter of the waveform a tick, so four readings cover one
                 // cycle. The first is taken before the loop because the row's first tick has
                 // already run.
                 std::vector<int> deltas = {Channel(0).autovibrato_delta};
                 for (int i = 0; i < 3; ++i) {
                   Ticks(1);
                   deltas.push_back(Channel(0).autovibrato_delta);
                 }
                 EXPECT_EQ(deltas, (std::vector<int>{8, 0, -8, 0}));
                 EXPECT_NE(GetChannelTraceValues(0).frequency, 0);
               }},
        XmCase{"AutoVibratoSweepsIn",
               [](XmSong& song) {
                 song.instruments[0].vibrato_depth = 8;
                 song.instruments[0].vibrato_rate = 64;
                 song.instruments[0].vibrato_sweep = 4;
               },
               XmCell{49, 1, 0, 0, 0},
               [] {
                 std::vector<int> deltas = {Channel(0).autovibrato_delta};
                 // The second and fourth readings fall on zero crossings and show no depth, so a
                 // fifth is needed to see the peak after the sweep.
                 for (int i = 0; i < 4; ++i) {
                   Ticks(1);
                   deltas.push_back(Channel(0).autovibrato_delta);
                 }
                 // 8 x 1/4, 0, -8 x 3/4, then the full depth.
                 EXPECT_EQ(deltas, (std::vector<int>{2, 0, -6, 0, 8}));
               }}),
    [](const ::testing::TestParamInfo<XmCase>& info) { return std::string(info.param.name); });

TEST_F(PlayTest, SetFinetuneRetunesTheRowsNote) {
  module_writer::ModSong song = BasicMod();
  song.At(0, 0, 0) = {428, 1, 0xE, 0x5F};
  LoadAndStart(module_writer::WriteMod(song), "TUNE.MOD");
  Ticks(6);
  // Finetune -1: 8363 x 2^(-16/1536) = 8303 Hz gives factor 4125.
  EXPECT_EQ(Channel(0).period_factor, 4125u);
  // The period is scaled by the same factor: 428 x 4 = 1712, and 1712 x 4125 / 4096 = 1724.
  EXPECT_EQ(Channel(0).period, 1724u);
}

TEST_F(PlayTest, GlissandoSlidesInSemitones) {
  module_writer::ModSong song = BasicMod();
  // Glissando is switched on here and has to last into row 1, where the slide runs.
  song.At(0, 0, 0) = {428, 1, 0xE, 0x31};
  song.At(0, 1, 0) = {214, 0, 0x3, 0x08};  // 32 units a tick toward 856
  LoadAndStart(module_writer::WriteMod(song), "GLISS.MOD");
  // Row 1 is read on tick 12 and the two ticks after it slide. That gives 1648, which is 32 from
  // C#'s 1616 but 64 from C's 1712.
  Ticks(12 + 2);
  // The period has moved 64 units, into the range of C#; the sound is C#'s.
  EXPECT_EQ(Channel(0).period, 1712u - 64);
  // C#4's period is P[64] = 1616: 332528 div 1616 = 205, not 332528 div 1648.
  EXPECT_EQ(GetChannelSemitone(0), 1);
  EXPECT_EQ(GetChannelOctave(0), 4);
  EXPECT_EQ(GetChannelTraceValues(0).frequency, 205);
}

}  // namespace
