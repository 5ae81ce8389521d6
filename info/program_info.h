#pragma once
// The program information screens (Alt+P in the selector): the machine the
// program runs on, the program's age and its running totals; then a page of
// contacts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "selector/pages.h"
#include "shell/statistics.h"
#include "support/format.h"

// A local hard disk (drive types 1 and 5) and its size.
struct HardDiskDrive {
  char letter = 'C';
  uint32_t megabytes = 0;
};

// What the first page shows, as the machine answers.
struct ProgramFacts {
  std::string video_oem;
  uint32_t video_kilobytes = 0;
  uint16_t vesa_version = 0;  // major in the high byte, minor in the low
  uint16_t max_width = 0;
  uint16_t max_height = 0;
  uint8_t max_bits_per_pixel = 0;
  std::string processor;  // name, clock and coprocessor, as the survey gives them
  std::string card;       // name, port, interrupt and DMA channel
  std::string cache;      // empty without a disk cache
  std::vector<HardDiskDrive> drives;
  uint32_t cmos_kilobytes = 0;  // base and extended memory
  uint32_t free_xms_kilobytes = 0;
  std::optional<DateTime> program_date;  // the program file's
  DateTime today;
  StatisticsRecord statistics;
};

// The first four drives and their sizes, "..." for a fifth and more, and
// the total of all of them in gigabytes.
std::string DrivesLine(std::span<const HardDiskDrive> drives);
// The CMOS memory in whole megabytes (rounded) and the free XMS.
std::string MemoryLine(uint32_t cmos_kilobytes, uint32_t free_xms_kilobytes);
// The program's age by calendar months: new, from the future, or months
// old with a pointer to newer versions.
std::vector<std::string> AgeLines(const DateTime& program, const DateTime& today);

MessagePage ProgramInformationPage(const ProgramFacts& facts);
// The facts of this machine; the statistics are loaded from ORBANDEL.STP.
ProgramFacts ReadProgramFacts();

// CMOS bytes 15h-18h: base and extended memory in KiB.
uint32_t CmosMemoryKilobytes();
// The hard disks among drives A: to Z: with their sizes.
std::vector<HardDiskDrive> LocalHardDisks();

// Both pages, each until a key.
void ShowProgramInformation();
