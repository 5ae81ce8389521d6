// ORBANDEL.STP through every statistics event of a run (the start's count,
// the survey's load, a played module's seconds and count) and the survey's
// running-times line made from the counts read.
#include "fuzz/fuzz_machine.h"
#include "shell/shell.h"
#include "shell/statistics.h"
#include "survey/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("ORBANDEL.STP", {data, size});
  fuzz::FuzzMachine machine;
  shell_links = ShellLinks{};
  statistics = StatisticsRecord{};
  fuzz::RunProgram([] {
    CountStart();
    LoadStatistics();
    RunningTimesValue({statistics.started, statistics.played, statistics.seconds});
    AddPlayingTime(0xFFFF);
    CountPlayed();
    LoadStatistics();
    RunningTimesValue({statistics.started, statistics.played, statistics.seconds});
  });
  return 0;
}
