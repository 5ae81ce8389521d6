// What a front end pays per frame: copying the screen out of the machine
// (with the processor held) and drawing it into host pixels (outside it).
#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "platform/video/video_frame.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

// Argument: 0 for the 80x50 text screen, else a VESA mode number.
void SetScreen(int64_t mode) {
  if (mode == 0) {
    VideoSetMode(0x03);
    VideoLoadRomFont8x8(0);
    for (uint16_t offset = 0; offset < 8000; offset += 2) {
      *FarPtr(0xB800, offset) = static_cast<uint8_t>(offset / 2);
      *FarPtr(0xB800, offset + 1) = static_cast<uint8_t>(offset / 7);
    }
  } else {
    VbeSetMode(static_cast<uint16_t>(mode));
  }
}

void BM_CaptureSnapshot(benchmark::State& state) {
  pc::Machine machine(SteppedHeadless());
  SetScreen(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(pc::CaptureVideoSnapshot());
}
BENCHMARK(BM_CaptureSnapshot)->Arg(0)->Arg(0x101)->Arg(0x105);

void BM_RenderSnapshot(benchmark::State& state) {
  pc::Machine machine(SteppedHeadless());
  SetScreen(state.range(0));
  const pc::VideoSnapshotPtr snapshot = pc::CaptureVideoSnapshot();
  pc::VideoFrame frame;
  for (auto _ : state) {
    pc::RenderVideoSnapshot(*snapshot, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * frame.width * frame.height);
}
BENCHMARK(BM_RenderSnapshot)->Arg(0)->Arg(0x101)->Arg(0x105);

}  // namespace

BENCHMARK_MAIN();
