#pragma once
// A stepped, headless machine with drive C: on a fresh folder and the card at
// its default port and IRQ, for playing small modules through the engine:
// either tick by tick (the sequencer called directly, the commit after each
// tick) or through the timer interrupt by advancing the machine clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/card_output.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "engine/song.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/testing/stepped_settings.h"
#include "tests/engine/module_writer.h"

// Sequencer ticks without the interrupt; each tick's commit follows it.
inline void Ticks(int count) {
  for (int i = 0; i < count; ++i) {
    engine::ProcessTick();
    engine::CommitRampDown();
    engine::CommitVoices();
  }
}
inline const engine::ChannelState& Channel(int ch) { return engine::state.play.channels[ch]; }

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeMachine(); }
  void TearDown() override {
    SetTickTraceHook(nullptr);
    UnloadModule();
    machine_.reset();
  }

  void MakeMachine(uint8_t irq = 11, uint8_t dma = 0) {
    UnloadModule();
    machine_.reset();
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.path().string();
    machine_ = std::make_unique<pc::Machine>(settings);
    SetGusPort(kPort);
    SetGusIrq(irq);
    SetGusDma(dma);
  }

  uint8_t Load(const module_writer::Bytes& bytes, const std::string& name, uint8_t use_dma = 0) {
    folder_.Write(name, bytes);
    return LoadModule("C:\\" + name, 0, use_dma);
  }
  void LoadAndStart(const module_writer::Bytes& bytes, const std::string& name,
                    uint8_t card_timer = 1) {
    ASSERT_EQ(Load(bytes, name), kLoadOk);
    StartPlaying(0xFF, 127, card_timer);
  }

  // Card registers as the card reports them.
  static uint16_t VoiceRegister16(uint8_t voice, uint8_t reg) {
    PortOut8(kPort + 0x102, voice);
    PortOut8(kPort + 0x103, reg);
    return PortIn16(kPort + 0x104);
  }
  static uint8_t VoiceRegister8(uint8_t voice, uint8_t reg) {
    PortOut8(kPort + 0x102, voice);
    PortOut8(kPort + 0x103, reg);
    return PortIn8(kPort + 0x105);
  }

  static constexpr uint16_t kPort = 0x220;
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
};

// A MOD of one looped sample (1000 bytes of a square wave) and empty
// patterns; tests fill in cells with At().
inline module_writer::ModSong BasicMod(int patterns = 1, int channels = 4) {
  module_writer::ModSong song;
  song.channels = channels;
  if (channels != 4) song.signature = std::to_string(channels) + "CHN";
  module_writer::ModSample sample;
  sample.data.resize(1000);
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = (i / 50) % 2 ? 60 : -60;
  sample.loop_start_words = 0;
  sample.loop_length_words = 500;
  song.samples.push_back(sample);
  song.song_length = static_cast<uint8_t>(patterns);
  for (int p = 0; p < patterns; ++p) song.orders[p] = static_cast<uint8_t>(p);
  song.patterns.assign(patterns, std::vector<module_writer::ModCell>(64 * channels));
  return song;
}
