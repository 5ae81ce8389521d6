// Card speed: the mixer's processor time per playing voice per output frame
// and audio seconds rendered per processor second, for 14 and 32 active
// voices with all or only 4 of them playing; and the cost of one timer
// interrupt as a player's handler takes it, with every voice silent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/machine/cpu.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/testing/stepped_settings.h"

namespace {

constexpr uint16_t kBase = 0x220;

void Write8(uint8_t number, uint8_t value) {
  PortOut8(kBase + 0x103, number);
  PortOut8(kBase + 0x105, value);
}
void Write16(uint8_t number, uint16_t value) {
  PortOut8(kBase + 0x103, number);
  PortOut16(kBase + 0x104, value);
}
void WriteAddress(uint8_t high_register, uint32_t byte_address) {
  Write16(high_register, static_cast<uint16_t>((byte_address >> 7) & 0x1FFF));
  Write16(static_cast<uint8_t>(high_register + 1),
          static_cast<uint16_t>((byte_address & 0x7F) << 9));
}

class CountingSink : public pc::AudioSink {
 public:
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t) override {
    frames_ += frames;
    benchmark::DoNotOptimize(left_right[0]);
  }
  uint64_t frames_ = 0;
};

enum class Load { kPlaying8Bit, kPlaying16Bit, kRamping };

// The first `playing` of the active voices play a looped 4 KiB sample at
// their own pitch and pan; with kRamping their volume ramps up and down all
// the time. The others stay stopped and silent.
void SetUpVoices(int voices, int playing, Load load) {
  Write8(0x4C, 0x00);
  Write8(0x4C, 0x01);
  Write8(0x0E, static_cast<uint8_t>(0xC0 | (voices - 1)));
  PortOut8(kBase, 0x09);
  Write8(0x4C, 0x07);
  for (uint32_t address = 0; address < 0x2000; ++address) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, 0);
    PortOut8(kBase + 0x107, static_cast<uint8_t>(std::lround(90 * std::sin(address * 0.05))));
  }
  const bool sixteen_bit = load == Load::kPlaying16Bit;
  for (int voice = 0; voice < playing; ++voice) {
    PortOut8(kBase + 0x102, static_cast<uint8_t>(voice));
    Write8(0x00, 0x03);
    // 16-bit voices take word indices: 0x1000 bytes from 0 is 0x800 words.
    WriteAddress(0x02, 0);
    WriteAddress(0x04, sixteen_bit ? 0x800 : 0x1000);
    WriteAddress(0x0A, static_cast<uint32_t>(voice) * 37);
    Write16(0x01, static_cast<uint16_t>(0x0300 + voice * 0x55));
    Write16(0x09, 0xE000);
    Write8(0x0C, static_cast<uint8_t>(voice & 15));
    if (load == Load::kRamping) {
      Write8(0x06, 0x01);
      Write8(0x07, 0x40);
      Write8(0x08, 0xF0);
      Write8(0x0D, 0x18);
    } else {
      Write8(0x0D, 0x03);
    }
    Write8(0x00, sixteen_bit ? 0x0C : 0x08);
  }
}

void BM_Gf1Mix(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int playing = std::min(voices, static_cast<int>(state.range(1)));
  const auto load = static_cast<Load>(state.range(2));
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.card_port = kBase;
  pc::Machine machine(settings);
  CountingSink sink;
  pc::SetAudioSink(&sink);
  SetUpVoices(voices, playing, load);
  const uint64_t frames_before = sink.frames_;
  for (auto _ : state) machine.AdvanceBy(10 * pc::kNanosecondsPerMillisecond);
  pc::SetAudioSink(nullptr);
  const double frames = static_cast<double>(sink.frames_ - frames_before);
  const double rate_hz = 617400.0 / voices;
  state.counters["voice_frame"] = benchmark::Counter(
      frames * playing, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["audio_s_per_s"] =
      benchmark::Counter(frames / rate_hz, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Gf1Mix)
    ->ArgNames({"voices", "playing", "load"})
    ->ArgsProduct({{14, 32},
                   {4, 32},
                   {static_cast<int>(Load::kPlaying8Bit), static_cast<int>(Load::kPlaying16Bit),
                    static_cast<int>(Load::kRamping)}});

// A player's handler for timer 1: keeps the foreground's voice select,
// acknowledges the timer (its enable off and on), looks at the voice IRQ
// source, and ends the interrupt at both 8259s.
void TimerHandler() {
  const uint8_t voice = PortIn8(kBase + 0x102);
  if (PortIn8(kBase + 0x006) & 0x04) {
    Write8(0x45, 0x00);
    Write8(0x45, 0x04);
  }
  PortOut8(kBase + 0x103, 0x8F);
  benchmark::DoNotOptimize(PortIn8(kBase + 0x105));
  PortOut8(kBase + 0x102, voice);
  PortOut8(0xA0, 0x20);
  PortOut8(0x20, 0x20);
}

// 1250 interrupts a second (timer 1 at 0xF6) on IRQ 11, 14 voices, all
// silent: machine time advances 100 ms a step.
void BM_Gf1TimerInterrupt(benchmark::State& state) {
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.card_port = kBase;
  pc::Machine machine(settings);
  CountingSink sink;
  pc::SetAudioSink(&sink);
  SetUpVoices(14, 0, Load::kPlaying8Bit);
  PortOut8(kBase, 0x0B);
  PortOut8(kBase + 0x00B, 0x01);
  PortOut8(kBase, 0x4B);
  PortOut8(kBase + 0x00B, 0x05);
  PortOut8(kBase, 0x09);
  SetVector(0x73, TimerHandler);
  PortOut8(0x21, PortIn8(0x21) & ~0x04);
  PortOut8(0xA1, PortIn8(0xA1) & ~0x08);
  Write8(0x46, 0xF6);
  Write8(0x45, 0x04);
  PortOut8(kBase + 0x008, 0x04);
  PortOut8(kBase + 0x009, 0x01);
  for (auto _ : state) machine.AdvanceBy(100 * pc::kNanosecondsPerMillisecond);
  pc::SetAudioSink(nullptr);
  state.counters["interrupt"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 125,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Gf1TimerInterrupt);

}  // namespace

BENCHMARK_MAIN();
