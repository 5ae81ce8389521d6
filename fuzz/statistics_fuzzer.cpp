// ORBANDEL.STP through every statistics event of a run (the start's count,
// the survey's load, a played module's seconds and count) and the survey's
// running-times line made from the counts read. A file of 12 bytes must end
// with each count moved on by its events (as 32-bit numbers wrap); any other
// file is not the program's record and must be left as it was.
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "shell/shell.h"
#include "shell/statistics.h"
#include "survey/lines.h"

namespace {

constexpr uint16_t kPlayedSeconds = 0xFFFF;

int32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                              uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
}

int32_t Plus(int32_t count, uint32_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(count) + amount);
}

void CheckFile(const fuzz::Input input) {
  const std::vector<uint8_t> before(input.begin(), input.end());
  const std::vector<uint8_t> after = fuzz::ReadFile("ORBANDEL.STP");
  if (before.size() != kStatisticsFileBytes) {
    if (after != before) fuzz::Finding("a file that is not the record was changed");
    return;
  }
  if (after.size() != kStatisticsFileBytes || Le32(after, 0) != Plus(Le32(before, 0), 1) ||
      Le32(after, 4) != Plus(Le32(before, 4), 1) ||
      Le32(after, 8) != Plus(Le32(before, 8), kPlayedSeconds)) {
    fuzz::Finding("the record's counts did not move on by the run's events");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("ORBANDEL.STP", {data, size});
  fuzz::FuzzMachine machine;
  shell_links = ShellLinks{};
  statistics = StatisticsRecord{};
  fuzz::RunProgram([&] {
    CountStart();
    LoadStatistics();
    RunningTimesValue({statistics.started, statistics.played, statistics.seconds});
    AddPlayingTime(kPlayedSeconds);
    CountPlayed();
    LoadStatistics();
    RunningTimesValue({statistics.started, statistics.played, statistics.seconds});
    CheckFile({data, size});
  });
  return 0;
}
