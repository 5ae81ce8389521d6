#pragma once
// The survey screen's list as data: each line's label and value, in order.
// The screen draws line n with its label at x = 10 and its value at x = 230,
// both at y = 50 + 40 n, in the old style lettering.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/statistics.h"

struct SurveyLine {
  std::string label;
  std::string value;
};

// Every line of the survey on this machine, with the statistics file's
// counts (ORBANDEL.STP) as totals: video card, processor, sound card, output
// chip, free memory, disk cache, the hard disks (only with the setting
// hddcheck ON and without the command-line word nohdcheck), the program's
// compilation date and its running times. The processor, Windows
// and disk cache detections of the start-up must have run.
std::vector<SurveyLine> SurveyLines(const StatisticsRecord& totals);

// The values of single lines.
std::string VideoCardValue();
std::string ProcessorValue();
std::string SoundcardValue();
std::string OutputChipValue();
std::string FreeMemoryValue();
std::string DiskCacheValue();
std::string CompilationDateValue();
std::string RunningTimesValue(const StatisticsRecord& totals);
// "HDD Sizes" and one "Harddisk k" line per disk the BIOS counts.
std::vector<SurveyLine> HardDiskLines();
