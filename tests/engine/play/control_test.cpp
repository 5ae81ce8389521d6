// The timer interrupt and the control interface, driven through the machine
// clock: tick rates of both interrupt sources, playing time and pause, the
// ULTRASND variable, jumps, mute and stereo separation.
#include <cstdlib>

#include "platform/testing/stepped_settings.h"
#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::ModSong;

// The count outlives a single test, so each test that reads it sets it to zero before installing
// CountTick.
int ticks_seen = 0;
void CountTick() { ++ticks_seen; }

// Moves the machine clock, so ticks come from the timer interrupt at the song's tempo: at tempo
// 125, which is 50 ticks a second, 0.5 seconds covers about 25 ticks.
void Play(pc::Machine& machine, double seconds) {
  machine.AdvanceBy(static_cast<pc::MachineTime>(seconds * pc::kNanosecondsPerSecond));
}

// Row 0 starts the same note on both channels, so a test that changes channel 0 can use channel 1
// as its reference.
ModSong OneNoteMod() {
  ModSong song = BasicMod(2);
  song.At(0, 0, 0) = {428, 1, 0, 0};
  song.At(0, 0, 1) = {428, 1, 0, 0};
  return song;
}

struct RateCase {
  const char* name;
  char format;  // 'M'od, 'S'3m, 'X'm
  // The MOD branch of the test does not use this field; the MOD rows hold 125, the tempo their
  // expected count belongs to.
  uint8_t tempo;
  uint8_t irq;
  uint8_t card_timer;
  int ticks_in_10_seconds;
};
void PrintTo(const RateCase& c, std::ostream* out) { *out << c.name; }

class TickRateTest : public PlayTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TickRateTest, TicksAndSecondsFollowTheTempo) {
  const RateCase& c = GetParam();
  MakeMachine(c.irq);
  module_writer::Bytes bytes;
  std::string name;
  if (c.format == 'M') {
    bytes = module_writer::WriteMod(OneNoteMod());
    name = "RATE.MOD";
  } else if (c.format == 'S') {
    module_writer::S3mSong song;
    song.tempo = c.tempo;
    bytes = module_writer::WriteS3m(song);
    name = "RATE.S3M";
  } else {
    module_writer::XmSong song;
    song.tempo = c.tempo;
    bytes = module_writer::WriteXm(song);
    name = "RATE.XM";
  }
  // Counter and hook are ready before playback starts, so the first ticks are counted too.
  ticks_seen = 0;
  SetTickTraceHook(CountTick);
  LoadAndStart(bytes, name, c.card_timer);
  Play(*machine_, 10.0);
  // One tick of slack, because the ten seconds need not begin and end exactly on a tick.
  EXPECT_NEAR(ticks_seen, c.ticks_in_10_seconds, 1);
  EXPECT_EQ(GetPlayingSeconds(), 10);
}

// The count is close to tempo x 4: 150 gives 600 and 255 gives 1020. The two slow rows lie further
// below that product than the tolerance allows, 130 against 33 x 4 = 132 and 120 against 32 x 4 =
// 128, so the plain formula cannot replace the table.
INSTANTIATE_TEST_SUITE_P(
    Table, TickRateTest,
    ::testing::Values(RateCase{"ModCardTimer", 'M', 125, 11, 1, 500},
                      RateCase{"ModPcTimer", 'M', 125, 11, 0, 500},
                      RateCase{"CardTimerWithoutIrqUsesThePcTimer", 'M', 125, 0, 1, 500},
                      RateCase{"S3mTempo150", 'S', 150, 11, 1, 600},
                      RateCase{"S3mTempo33", 'S', 33, 11, 1, 130},
                      RateCase{"XmStartTempoBelow32PlaysAt32", 'X', 20, 11, 1, 120},
                      RateCase{"XmTempo150", 'X', 150, 11, 1, 600},
                      RateCase{"XmTempo255PcTimer", 'X', 255, 7, 0, 1020}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(PlayTest, PauseStopsThePlayingTime) {
  LoadAndStart(module_writer::WriteMod(OneNoteMod()), "PAUSE.MOD");
  Play(*machine_, 2.0);
  EXPECT_EQ(TogglePause(), 1);
  const uint8_t row = GetRow();
  Play(*machine_, 3.0);
  EXPECT_EQ(GetRow(), row);
  EXPECT_EQ(TogglePause(), 0);
  Play(*machine_, 1.0);
  // Two seconds before the pause and one after it; counting the paused time would give 6.
  EXPECT_EQ(GetPlayingSeconds(), 3);
}

TEST_F(PlayTest, StopPlayingRestoresTheVectorAndTheTimer) {
  // IRQs 8 to 15 use vectors 0x70 to 0x77, so IRQ 11 is 0x70 + 3 = 0x73; the PC timer, IRQ 0, is
  // 0x08. Both are read before playback starts, to have the handlers that must come back.
  const InterruptHandler card_vector = GetVector(0x73);
  const InterruptHandler pc_vector = GetVector(0x08);
  LoadAndStart(module_writer::WriteMod(OneNoteMod()), "STOP.MOD");
  EXPECT_NE(GetVector(0x73), card_vector);  // IRQ 11
  Play(*machine_, 0.5);
  StopPlaying();
  EXPECT_EQ(GetVector(0x73), card_vector);
  EXPECT_EQ(GetPlayingSeconds(), 0);
  // The module is still loaded after StopPlaying, so no new load is needed. The last argument, 0,
  // picks the PC timer and with it the other vector.
  StartPlaying(0xFF, 127, 0);
  EXPECT_NE(GetVector(0x08), pc_vector);
  StopPlaying();
  EXPECT_EQ(GetVector(0x08), pc_vector);
  // A timer that still drove the engine would add about 25 ticks in the half second below.
  ticks_seen = 0;
  SetTickTraceHook(CountTick);
  Play(*machine_, 0.5);
  EXPECT_EQ(ticks_seen, 0);
}

// The handler selects voices on ticks and commits; a voice the foreground
// selected is selected again when the interrupt ends.
TEST_F(PlayTest, TheForegroundsVoiceSelectOutlastsTheInterrupts) {
  for (const uint8_t card_timer : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(card_timer ? "card timer" : "PC timer");
    LoadAndStart(module_writer::WriteMod(OneNoteMod()), "SELECT.MOD", card_timer);
    // The song's two channels sound on voices 0 and 1, so a selection left behind by the handler
    // would not read back as 20.
    PortOut8(kPort + 0x102, 20);
    Play(*machine_, 0.5);
    EXPECT_EQ(PortIn8(kPort + 0x102), 20);
    StopPlaying();
  }
}

TEST_F(PlayTest, UltrasndVariable) {
  struct Case {
    const char* value;  // null: not set
    uint16_t port;
    uint8_t dma;
    uint8_t irq;
  };
  // The port is the first field read as hexadecimal, the DMA channel the second and the IRQ the
  // fourth. A malformed port gives 0 while the other fields are still read; with no variable all
  // three are 0.
  const Case cases[] = {{"240,1,1,11,7", 0x240, 1, 11},
                        {"220,3,3,5,5", 0x220, 3, 5},
                        {"260,5,6,15,12", 0x260, 5, 15},
                        {"2X0,1,1,7,7", 0, 1, 7},
                        {nullptr, 0, 0, 0}};
  const char* saved = std::getenv("ULTRASND");
  // Copied because setenv may invalidate the pointer from getenv. The pointer itself is later
  // compared with null, which tells an unset variable from an empty one.
  const std::string saved_value = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      setenv("ULTRASND", c.value, 1);
    } else {
      unsetenv("ULTRASND");
    }
    // The assignment below would destroy the old machine only after the new one was built; the
    // reset keeps the two from existing together.
    machine_.reset();
    machine_ =
        std::make_unique<pc::Machine>(pc::SteppedSettings({.card_installed = c.value != nullptr}));
    EXPECT_EQ(EnvGusPort(), c.port) << (c.value ? c.value : "unset");
    EXPECT_EQ(EnvGusDma(), c.dma) << (c.value ? c.value : "unset");
    EXPECT_EQ(EnvGusIrq(), c.irq) << (c.value ? c.value : "unset");
  }
  if (saved != nullptr) {
    setenv("ULTRASND", saved_value.c_str(), 1);
  } else {
    unsetenv("ULTRASND");
  }
}

TEST_F(PlayTest, JumpToOrder) {
  ModSong song = BasicMod(2);
  song.At(0, 0, 0) = {428, 1, 0x0E, 0xE5};  // pattern delay on order 0
  song.At(1, 0, 0) = {428, 1, 0, 0};
  LoadAndStart(module_writer::WriteMod(song), "JUMP.MOD");
  // Row 0 starts on tick 6, so eight ticks stop two ticks into it, with its delay pending.
  Ticks(8);
  ASSERT_EQ(engine::state.play.playback.pattern_delay_active, 1);

  JumpToOrder(2);  // past the end: ignored
  EXPECT_EQ(GetOrder(), 0);
  EXPECT_EQ(engine::state.play.playback.pattern_delay_active, 1);

  JumpToOrder(1);
  EXPECT_EQ(engine::state.play.playback.pattern_delay_active, 0);
  // The jump clears what the channel reports until the next row is played. Instruments count from
  // 0 here, so instrument 1 of the file reads as 0 further down.
  EXPECT_EQ(GetChannelInstrument(0), 0xFF);
  EXPECT_EQ(GetChannelEffect(0), 0x7F);
  Ticks(4);  // the countdown is kept: the jump takes effect at the next row tick
  EXPECT_EQ(GetOrder(), 1);
  EXPECT_EQ(GetRow(), 0);
  EXPECT_EQ(GetChannelInstrument(0), 0);
  EXPECT_EQ(GetSpeed(), 6);

  // Order 1 has just played row 0, so without the restart the next six ticks would lead to row 1.
  JumpToOrder(0xFFFF);  // restarts the current order
  Ticks(6);
  EXPECT_EQ(GetOrder(), 1);
  EXPECT_EQ(GetRow(), 0);
}

TEST_F(PlayTest, MutedChannelRampsToSilenceAndComesBack) {
  LoadAndStart(module_writer::WriteMod(OneNoteMod()), "MUTE.MOD");
  Play(*machine_, 0.5);
  const uint16_t playing = engine::WorkVolume(GetChannelTraceValues(0).final_index);
  // Proves that the channel is audible first; otherwise the silence checks below could pass
  // without the mute doing anything.
  ASSERT_GT(playing >> 8, engine::WorkVolume(0) >> 8);
  EXPECT_EQ(VoiceRegister16(0, 0x89) >> 8, playing >> 8);

  SetChannelMute(0, 1);
  EXPECT_EQ(GetChannelMuted(0), 1);
  Play(*machine_, 0.1);
  EXPECT_EQ(VoiceRegister16(0, 0x89) >> 8, engine::WorkVolume(0) >> 8);
  EXPECT_EQ(GetChannelLevel(0), 0);
  EXPECT_EQ(VoiceRegister16(1, 0x89) >> 8, playing >> 8);  // the other channel plays on

  // The song is past row 0 by now, so the level has to return on the voice that is already
  // running, without a new note.
  SetChannelMute(0, 0);
  Play(*machine_, 0.05);
  EXPECT_EQ(VoiceRegister16(0, 0x89) >> 8, playing >> 8);
  // Bits 0 and 1 of the voice control register are its stopped and stop flags.
  EXPECT_EQ(VoiceRegister8(0, 0x80) & 0x03, 0);  // the voice kept running
}

TEST_F(PlayTest, StereoSeparation) {
  LoadAndStart(module_writer::WriteMod(OneNoteMod()), "PAN.MOD");
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 0);   // left
  EXPECT_EQ(VoiceRegister8(1, 0x8C), 15);  // right
  EXPECT_EQ(GetChannelPanning(0), 1);
  // A negative separation swaps the sides and 0 centres them. No tick is played in between, so the
  // call itself has to reach the card.
  SetStereoSeparation(-127);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 15);
  EXPECT_EQ(VoiceRegister8(1, 0x8C), 0);
  EXPECT_EQ(GetChannelPanning(1), 1);
  SetStereoSeparation(0);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 8);
  EXPECT_EQ(GetChannelPanning(0), 128);
}

TEST_F(PlayTest, MonoS3mIgnoresSeparationButKeepsItsPanTable) {
  module_writer::S3mSong song;
  song.master_volume = 0x30;  // mono
  song.pan_table = true;
  song.pans.fill(0);
  // 0x20 marks the entry as valid and the low digit is the position, 3. Channel 1's entry of 0
  // lacks the mark, so that voice gets the centre, 8.
  song.pans[0] = 0x20 | 3;
  module_writer::S3mSample sample;
  sample.data.assign(100, 0x80);
  song.samples.push_back(sample);
  song.patterns[0].cells[0][0] = {0x40, 1, 255, 24, 0x80};  // X80: a panning command
  song.patterns[0].cells[0][1] = {0x40, 1, 255, 0, 0};
  LoadAndStart(module_writer::WriteS3m(song), "MONO.S3M");
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 3);
  EXPECT_EQ(VoiceRegister8(1, 0x8C), 8);
  SetStereoSeparation(-127);
  EXPECT_EQ(VoiceRegister8(1, 0x8C), 8);
  // Seven ticks take in row 0, which starts on tick 6, so the X80 command has been met and has
  // left the pan at 3.
  Ticks(7);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 3);
}

TEST_F(PlayTest, PanningEffectsCanBeSwitchedOff) {
  ModSong song = OneNoteMod();
  song.At(0, 1, 0) = {0, 0, 0x8, 0x80};
  song.At(0, 3, 0) = {0, 0, 0x8, 0x80};  // 880: full right
  LoadAndStart(module_writer::WriteMod(song), "PANOFF.MOD");
  SetPanningEffects(0);
  // Twelve ticks reach row 1 and its command while the switch is off. Six more end on row 2, which
  // has none, and the last six on row 3.
  Ticks(12);
  EXPECT_EQ(GetChannelPanning(0), 1);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 0);
  SetPanningEffects(1);
  Ticks(6);
  EXPECT_EQ(GetChannelPanning(0), 1);  // the command's row has passed
  // The next panning command acts again, on the engine and on the card.
  Ticks(6);
  EXPECT_EQ(GetChannelPanning(0), 255);
  EXPECT_EQ(VoiceRegister8(0, 0x8C), 15);
}

TEST_F(PlayTest, GlobalVolumeScalesTheFinalIndex) {
  LoadAndStart(module_writer::WriteMod(OneNoteMod()), "GLOBAL.MOD");
  Ticks(6);
  EXPECT_EQ(GetChannelTraceValues(0).final_index, 256);
  SetGlobalVolume(100);
  EXPECT_EQ(GetGlobalVolume(), 64);
  // A global volume of 16 out of 64 scales the index 256 to 256 x 16 / 64 = 64, seen after the
  // next tick; the 100 set before was limited to 64.
  SetGlobalVolume(16);
  Ticks(1);
  EXPECT_EQ(GetChannelTraceValues(0).final_index, 64);
}

}  // namespace
