// Every module of the shared corpus loads and plays through the timer
// interrupt for a few seconds of machine time, and the card sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "tests/engine/module_writer.h"

namespace {

class LoudnessSink final : public pc::AudioSink {
 public:
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t) override {
    frames_ += frames;
    // Left and right samples alternate, so there are two for each frame. Widening to int first
    // lets -32768 have an absolute value.
    for (size_t i = 0; i < frames * 2; ++i) peak_ = std::max(peak_, std::abs(int{left_right[i]}));
  }
  size_t frames_ = 0;
  int peak_ = 0;
};

int corpus_ticks = 0;
void CountTick() { ++corpus_ticks; }

TEST(Corpus, EveryModulePlays) {
  const std::vector<std::filesystem::path> modules =
      module_writer::CorpusModules(ORBANDEL_MODULES_DIR);
  if (modules.empty()) GTEST_SKIP() << "no modules in " << ORBANDEL_MODULES_DIR;
  for (const std::filesystem::path& module : modules) {
    SCOPED_TRACE(module.string());
    const pc::MachineSettings settings = pc::SteppedSettings();
    auto machine = std::make_unique<pc::Machine>(settings);
    SetGusPort(settings.card_port);
    SetGusIrq(settings.card_irq);
    SetGusDma(settings.card_dma);
    const auto dos_path =
        pc::DosServices::Current().HostToDosPath(std::filesystem::canonical(module).string());
    // A failed ASSERT leaves the whole test, so modules after this one are not tried. Sink and
    // hook are installed after both of them, so neither can be left behind.
    ASSERT_TRUE(dos_path.has_value());
    ASSERT_EQ(LoadModule(*dos_path, 0, 1), kLoadOk);

    LoudnessSink sink;
    pc::SetAudioSink(&sink);
    corpus_ticks = 0;
    SetTickTraceHook(CountTick);
    StartPlaying(0xFF, 127, 1);
    machine->AdvanceBy(3 * pc::kNanosecondsPerSecond);
    SetTickTraceHook(nullptr);
    UnloadModule();
    // The sink lives on this iteration's stack, so it has to be detached before the iteration ends
    // and the pointer goes stale.
    pc::SetAudioSink(nullptr);

    EXPECT_GE(corpus_ticks, 3 * 13);  // the slowest tempo gives 13 ticks a second
    // The card's output rate falls as active voices are added, down to about 19,294 frames a
    // second with 32, so three seconds exceed this bound at any voice count.
    EXPECT_GT(sink.frames_, 3u * 19000);
    EXPECT_GT(sink.peak_, 256) << "silent";
  }
}

}  // namespace
