#pragma once
// A stepped, headless machine whose drive C: is a fresh temporary folder, with
// the card at its default port, so a test can write a module there, load it
// through LoadModule and read back what reached the card's DRAM.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/card_output.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/song.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "tests/engine/module_writer.h"

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.path().string();
    machine_ = std::make_unique<pc::Machine>(settings);
    SetGusPort(settings.card_port);
    SetGusDma(0);
    SetGusIrq(0);
  }
  void TearDown() override {
    UnloadModule();
    machine_.reset();
  }

  // Writes the module as C:\<name> and loads it with port I/O uploads.
  uint8_t Load(const module_writer::Bytes& bytes, const std::string& name = "TEST.MOD",
               uint32_t offset = 0) {
    folder_.Write(name, bytes);
    return LoadModule("C:\\" + name, offset, 0);
  }

  static std::vector<uint8_t> Dram(uint32_t address, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
      bytes[i] = engine::PeekDram(address + static_cast<uint32_t>(i));
    return bytes;
  }

  static const engine::SampleRecord& SampleOf(int instrument, int sample = 0) {
    const engine::InstrumentRecord* record = engine::state.song.Instrument(instrument);
    EXPECT_NE(record, nullptr);
    EXPECT_LT(sample, record->sample_count);
    return record->samples[sample];
  }

  static engine::Row RowAt(int order, int row) {
    engine::Row cells;
    engine::state.song.FetchRow(order, row, cells);
    return cells;
  }

  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
};
