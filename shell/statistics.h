#pragma once
// ORBANDEL.STP in the program's directory: how often the program was started,
// how many modules were played and for how long, across all runs. Three
// signed 32-bit little-endian numbers, updated in place at each event and
// followed by a flush of the disk cache. Read and write errors are not
// reported; a file that is not 12 bytes long is not this program's record
// and is left alone.
#include <cstdint>

struct StatisticsRecord {
  int32_t started = 0;
  int32_t played = 0;
  int32_t seconds = 0;
};

constexpr uint32_t kStatisticsFileBytes = 12;

// The program's copy of the record, as last read or written.
extern StatisticsRecord statistics;

// Start-up: started + 1 (a missing file is made with three zeros first).
void CountStart();
// Before the counts are shown (a missing file is made with three zeros).
void LoadStatistics();
// When a playing module is stopped with its statistics: its playing seconds,
// then one more module played. Neither makes a missing file.
void AddPlayingTime(uint16_t seconds);
void CountPlayed();
