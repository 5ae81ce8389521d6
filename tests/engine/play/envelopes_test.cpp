// XM instruments: volume and panning envelopes, key-off and fadeout, the
// volume column and linear frequencies.
#include <vector>

#include "tests/engine/play/play_fixture.h"

namespace {

using module_writer::XmCell;
using module_writer::XmInstrument;
using module_writer::XmSong;

int RowTick(int row) { return 6 * (row + 1); }

XmSong OneInstrumentXm(uint8_t panning = 128) {
  XmSong song;
  XmInstrument instrument;
  module_writer::XmSample sample;
  sample.values.resize(1000);
  for (size_t i = 0; i < sample.values.size(); ++i) sample.values[i] = (i / 40) % 2 ? 50 : -50;
  sample.loop_type = 1;
  sample.loop_length = 1000;
  sample.panning = panning;
  instrument.samples.push_back(sample);
  song.instruments.push_back(instrument);
  return song;
}

TEST_F(PlayTest, VolumeEnvelopeHoldsAtSustainThenFadesAfterKeyOff) {
  XmSong song = OneInstrumentXm();
  XmInstrument& instrument = song.instruments[0];
  instrument.volume_envelope.points = {{0, 64}, {4, 32}, {8, 16}};
  instrument.volume_envelope.sustain = 1;
  instrument.volume_envelope.type = 0x03;  // on, sustain
  instrument.fadeout = 2048;
  song.patterns[0].At(0, 0, song.channels) = XmCell{49, 1, 0, 0, 0};
  song.patterns[0].At(4, 0, song.channels) = XmCell{97, 0, 0, 0, 0};
  LoadAndStart(module_writer::WriteXm(song), "ENVELOPE.XM");

  Ticks(RowTick(4) - 1);
  EXPECT_EQ(Channel(0).volume_envelope.current_value, 32);
  EXPECT_EQ(GetChannelTraceValues(0).final_index, 128);

  // Key-off: the envelope runs on to its last point and the fadeout takes
  // 2048 of 32768 a tick, so the note ends on the 17th tick.
  Ticks(16);
  EXPECT_EQ(Channel(0).volume_envelope.current_value, 16);
  EXPECT_EQ(Channel(0).fadeout_volume, 0);
  EXPECT_EQ(GetChannelVolume(0), 64);
  Ticks(1);
  EXPECT_EQ(GetChannelVolume(0), 0);
  EXPECT_EQ(GetChannelTraceValues(0).final_index, 0);
}

TEST_F(PlayTest, KeyOffWithoutVolumeEnvelopeCutsAtOnce) {
  XmSong song = OneInstrumentXm();
  song.patterns[0].At(0, 0, song.channels) = XmCell{49, 1, 0, 0, 0};
  song.patterns[0].At(1, 0, song.channels) = XmCell{97, 0, 0, 0, 0};
  LoadAndStart(module_writer::WriteXm(song), "KEYOFF.XM");
  Ticks(RowTick(1) - 1);
  EXPECT_EQ(GetChannelVolume(0), 64);
  Ticks(1);
  EXPECT_EQ(GetChannelVolume(0), 0);
}

TEST_F(PlayTest, PanningEnvelopeSpreadsAroundTheBasePan) {
  struct Case {
    uint8_t sample_pan;
    uint16_t envelope_value;
    uint8_t expected;
  };
  for (const Case& c :
       {Case{64, 64, 128}, Case{128, 64, 255}, Case{128, 0, 0}, Case{200, 32, 200}}) {
    XmSong song = OneInstrumentXm(c.sample_pan);
    song.instruments[0].panning_envelope.points = {{0, c.envelope_value}};
    song.instruments[0].panning_envelope.type = 0x01;
    song.patterns[0].At(0, 0, song.channels) = XmCell{49, 1, 0, 0, 0};
    LoadAndStart(module_writer::WriteXm(song), "PAN.XM");
    Ticks(RowTick(0) + 1);
    EXPECT_EQ(GetChannelPanning(0), c.expected) << int{c.sample_pan} << " " << c.envelope_value;
    UnloadModule();
  }
}

TEST_F(PlayTest, VolumeColumnCommands) {
  struct Case {
    uint8_t column;  // as in the file
    uint8_t sample_volume;
    uint8_t volume_after_row;
    uint8_t pan_after_row;
  };
  const Case cases[] = {
      {0x30, 64, 32, 128},       // set volume 32
      {0x62, 64, 54, 128},       // slide down 2 on each of 5 ticks
      {0x72, 40, 50, 128},       // slide up 2
      {0x83, 64, 61, 128},       // fine down 3, once
      {0x93, 40, 43, 128},       // fine up 3
      {0xC8, 64, 64, 136},       // set panning 8 x 17
      {0xD2, 64, 64, 128 - 10},  // pan slide left 2
      {0xE2, 64, 64, 128 + 10},  // pan slide right 2
  };
  for (const Case& c : cases) {
    XmSong song = OneInstrumentXm();
    song.instruments[0].samples[0].volume = c.sample_volume;
    song.patterns[0].At(0, 0, song.channels) = XmCell{49, 1, c.column, 0, 0};
    LoadAndStart(module_writer::WriteXm(song), "COLUMN.XM");
    Ticks(RowTick(0) + 5);
    EXPECT_EQ(GetChannelVolume(0), c.volume_after_row) << std::hex << int{c.column};
    EXPECT_EQ(GetChannelPanning(0), c.pan_after_row) << std::hex << int{c.column};
    UnloadModule();
  }
}

TEST_F(PlayTest, LinearSlideStopsAtTheLowestPosition) {
  XmSong song = OneInstrumentXm();
  song.patterns[0].At(0, 0, song.channels) = XmCell{2, 1, 0, 0x2, 0xFF};  // C#0, slide down
  song.patterns[0].At(1, 0, song.channels) = XmCell{0, 0, 0, 0x2, 0xFF};
  LoadAndStart(module_writer::WriteXm(song), "LINEAR.XM");
  Ticks(RowTick(0) + 1);
  EXPECT_EQ(Channel(0).base_semitone, 0);  // 64 - 4 x 255 would be far below C-0
  EXPECT_EQ(Channel(0).fine, 0);
  Ticks(6);
  EXPECT_EQ(Channel(0).base_octave, 0);
  EXPECT_EQ(Channel(0).fine, 0);
  EXPECT_EQ(GetChannelSemitone(0), 0);
}

TEST_F(PlayTest, LinearPortamentoUpMovesByFourPerStep) {
  XmSong song = OneInstrumentXm();
  song.patterns[0].At(0, 0, song.channels) =
      XmCell{49, 1, 0, 0x1, 0x04};  // C-4, slide up 16/64 semitone
  LoadAndStart(module_writer::WriteXm(song), "LINUP.XM");
  Ticks(RowTick(0) + 4);
  // Four ticks of 16: one semitone above C-4.
  EXPECT_EQ(GetChannelOctave(0), 4);
  EXPECT_EQ(GetChannelSemitone(0), 1);
  EXPECT_EQ(Channel(0).fine, 0);
  // C#4 of an 8363 Hz sample: period P[64] = 1616, 332528 div 1616 = 205
  // (8860 Hz on the card's 44100: 8860 x 1024 / 44100 = 205.7).
  EXPECT_EQ(Channel(0).period_factor, 4096u);
  EXPECT_EQ(GetChannelTraceValues(0).frequency, 205);
}

TEST_F(PlayTest, InstrumentBeyondTheCountSilencesButKeepsTheInstrument) {
  XmSong song = OneInstrumentXm();
  song.patterns[0].At(0, 0, song.channels) = XmCell{49, 1, 0, 0, 0};
  song.patterns[0].At(1, 0, song.channels) = XmCell{49, 9, 0, 0, 0};
  LoadAndStart(module_writer::WriteXm(song), "NOINST.XM");
  Ticks(RowTick(1));
  EXPECT_EQ(GetChannelInstrument(0), 0);
  EXPECT_EQ(GetChannelVolume(0), 0);
  EXPECT_EQ(Channel(0).start_address, 0u);
}

}  // namespace
