// A play loop without the player: the PC timer interrupts at 1000 Hz as the
// engine programs it, and the foreground redraws one status line and polls
// the keyboard once a pass, for the given number of seconds (first word,
// default 10) of machine time. Prints the passes, interrupts and the
// processor time the whole process used, from getrusage.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"

namespace {

uint32_t timer_interrupts = 0;

void TimerHandler() {
  ++timer_interrupts;
  PortOut8(0x20, 0x20);
}

double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int BenchMain() {
  const std::vector<std::string> words = DosCommandLine();
  const int seconds = words.empty() ? 10 : std::max(1, std::atoi(words[0].c_str()));
  const InterruptHandler old_timer = GetVector(0x08);
  {
    InterruptsOff off;
    SetVector(0x08, TimerHandler);
    PortOut8(0x43, 0x36);
    PortOut8(0x40, 1193 & 0xFF);
    PortOut8(0x40, 1193 >> 8);
  }
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessSeconds();
  const pc::MachineTime end = MachineNow() + pc::MachineTime(seconds) * pc::kNanosecondsPerSecond;
  uint64_t passes = 0;
  while (MachineNow() < end) {
    // The display hook: one line of text, as the text mode's header does.
    const std::string line =
        "pass " + std::to_string(passes) + "  ticks " + std::to_string(timer_interrupts);
    for (size_t column = 0; column < line.size(); ++column)
      *FarPtr(0xB800, uint16_t(column * 2)) = uint8_t(line[column]);
    ++passes;
    if (KeyAvailable() && (ReadKey() & 0xFF) == 27) break;
  }
  {
    InterruptsOff off;
    PortOut8(0x43, 0x36);
    PortOut8(0x40, 0);
    PortOut8(0x40, 0);
    SetVector(0x08, old_timer);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = ProcessSeconds() - cpu_start;
  std::printf(
      "passes %llu, timer interrupts %u, wall %.2f s, processor %.3f s, %.2f%% of one core\n",
      static_cast<unsigned long long>(passes), timer_interrupts, wall, cpu, 100.0 * cpu / wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunOnMachine(argc, argv, BenchMain); }
