/*
 * Collects facts about the machine and the program, formats them as a centred page, and follows it
 * with a page of contacts. ReadProgramFacts does the querying and fills a ProgramFacts, while
 * ProgramInformationPage and its line helpers work from that record, apart from the fixed credit
 * texts. A fact that could not be found keeps its default, and the page has a wording or a zero
 * for it.
 */
#include "info/program_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card/gus.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "info/credits.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/ports.h"
#include "selector/list_screen.h"
#include "support/messagepage.h"
#include "support/xmsmem.h"
#include "survey/cache.h"
#include "survey/drives.h"
#include "survey/lines.h"

namespace {

constexpr char kVersionLine[] = "Orbandel Player 3.57";
constexpr std::size_t kDrivesListed = 4;
constexpr uint32_t kBytesPerMegabyte = 1048576;
constexpr uint8_t kDriveLetters = 26;
constexpr uint16_t kCmosIndexPort = 0x70;
constexpr uint16_t kCmosDataPort = 0x71;
constexpr uint16_t kPageTop = 30;
constexpr uint16_t kPageLineHeight = 30;
// The lowest y at which a line of the old style lettering still fits on the
// 480 rows of the page.
constexpr uint16_t kLastLineY = 450;

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Selecting the index and reading the data are two port accesses that belong together. The caller
// must keep interrupts off, or a handler using the same ports could change the index in between.
uint8_t CmosByte(uint8_t index) {
  PortOut8(kCmosIndexPort, index);
  return PortIn8(kCmosDataPort);
}

std::string Counted(int32_t count, const char* noun) {
  return Decimal(count) + " " + noun + Plural(0, count);
}

}  // namespace

// The total covers the drives hidden behind the dots too. Five drives of 500M give four entries,
// "..., " and "Total: 2.4G", as 2500 / 1024 is 2.44; an empty list gives "Total: 0.0G".
std::string DrivesLine(std::span<const HardDiskDrive> drives) {
  std::string line;
  uint64_t total = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    total += drives[i].megabytes;
    if (i < kDrivesListed) {
      line += std::string(1, drives[i].letter) + ": " + std::to_string(drives[i].megabytes) + "M, ";
    } else if (i == kDrivesListed) {
      line += "..., ";
    }
  }
  return line + "Total: " + OneDecimal(static_cast<double>(total) / 1024.0) + "G";
}

std::string MemoryLine(uint32_t cmos_kilobytes, uint32_t free_xms_kilobytes) {
  // Rounding makes up for the gap between base and extended memory: 640 + 15360 KiB is 15.6
  // megabytes and shows as 16.
  const auto megabytes = static_cast<int32_t>(std::lround(cmos_kilobytes / 1024.0));
  return Decimal(megabytes) + " megabytes of memory (" +
         WithCommas(static_cast<int32_t>(free_xms_kilobytes)) + "k XMS)";
}

// Months are counted on one running scale, so a change of year needs no special case: December
// 2025 is 24312 and January 2026 is 24313, one month apart. Days are ignored, so the 31st to the
// 1st already counts as a month.
std::vector<std::string> AgeLines(const DateTime& program, const DateTime& today) {
  const int compiled = program.year * 12 + program.month;
  const int now = today.year * 12 + today.month;
  if (now == compiled) return {"This program is less than one month old! New!"};
  if (now < compiled) return {"Compiled in the future? I think your clock is wrong!"};
  const int months = now - compiled;
  return {"This program was created " + Counted(months, "month") + " ago.", NewerVersionText()};
}

MessagePage ProgramInformationPage(const ProgramFacts& facts) {
  MessagePage page;
  page.style = PageStyle::kOldStyle;
  page.top = kPageTop;
  page.Centred(kVersionLine);
  page.Centred(FirstCreditText());
  page.Centred("");
  page.Centred("Video Card: " + facts.video_oem);
  // The version's two bytes are printed separately: 0x0102 shows as 1.2.
  page.Centred("Video Memory: " + std::to_string(facts.video_kilobytes) + "k, VESA version is " +
               Decimal(facts.vesa_version >> 8) + "." + Decimal(facts.vesa_version & 0xFF));
  // The last figure is the number of colours, 256 for 8 bits per pixel. The limit of 63 keeps the
  // shift within the 64-bit value, since a shift by 64 or more is undefined.
  page.Centred("Maximal resolution is " + Decimal(facts.max_width) + "x" +
               Decimal(facts.max_height) + "x" +
               std::to_string(uint64_t{1} << std::min<uint8_t>(facts.max_bits_per_pixel, 63)));
  page.Centred("CPU type is " + facts.processor);
  page.Centred(facts.card);
  page.Centred(facts.cache.empty() ? "No winchester cache has been installed"
                                   : "Installed winchester cache is " + facts.cache);
  page.Centred(DrivesLine(facts.drives));
  page.Centred(MemoryLine(facts.cmos_kilobytes, facts.free_xms_kilobytes));
  if (facts.program_date) {
    const DateTime& date = *facts.program_date;
    page.Centred("Compiled on " + LongDate(date.year, date.month, date.day));
    for (std::string& line : AgeLines(date, facts.today)) page.Centred(std::move(line));
  } else {
    page.Centred("Compiled on ");
  }
  page.Centred("OP has been started " + Counted(facts.statistics.started, "time"));
  page.Centred("Played " + Counted(facts.statistics.played, "module") + " (" +
               Duration(facts.statistics.seconds) + ")");
  // With the age in two lines the last one would fall below the screen at
  // the usual spacing, so the lines close up a little.
  const auto gaps = static_cast<uint16_t>(page.lines.size() - 1);
  // With one age line there are 15 lines and 14 gaps, and 420 / 14 keeps the usual 30. With two
  // age lines there are 15 gaps, so the spacing drops to 28 and the last line lands exactly on y
  // 450. Without a program date the quotient is 32 and the minimum holds it at 30.
  page.line_height = std::min<uint16_t>(kPageLineHeight, (kLastLineY - kPageTop) / gaps);
  return page;
}

uint32_t CmosMemoryKilobytes() {
  // Held until the function returns, so it covers all four index and data pairs.
  const InterruptsOff interrupts_off;
  // Each value is stored low byte first; the high byte is widened before the shift.
  const uint32_t base = CmosByte(0x15) | uint32_t{CmosByte(0x16)} << 8;
  const uint32_t extended = CmosByte(0x17) | uint32_t{CmosByte(0x18)} << 8;
  return base + extended;
}

std::vector<HardDiskDrive> LocalHardDisks() {
  std::vector<HardDiskDrive> drives;
  for (uint8_t drive = 1; drive <= kDriveLetters; ++drive) {
    const DriveType type = GetDriveType(drive);
    // Drives of other types are passed over before their size is asked for.
    if (type != DriveType::kHardDisk && type != DriveType::kDoubleSpace) continue;
    // Zeroed for each drive, so no size can carry over from the drive before.
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
    DosGetFreeSpace(drive, free_bytes, total_bytes);
    drives.push_back({static_cast<char>('A' + drive - 1),
                      static_cast<uint32_t>(total_bytes / kBytesPerMegabyte)});
  }
  return drives;
}

ProgramFacts ReadProgramFacts() {
  ProgramFacts facts;
  facts.video_oem = VideoOemName();
  // Without VESA the memory size and version stay 0, and the page prints them as such.
  if (VesaPresent()) {
    facts.video_kilobytes = uint32_t{VesaInfo.total_memory_64k} * 64;
    facts.vesa_version = VesaInfo.version;
  }
  // BestVesaMode leaves its findings in the global ModeInfo, so the current mode's data is saved
  // first and put back once the three figures are copied.
  const VbeModeInfo saved = ModeInfo;
  BestVesaMode();
  facts.max_width = ModeInfo.x_resolution;
  facts.max_height = ModeInfo.y_resolution;
  facts.max_bits_per_pixel = ModeInfo.bits_per_pixel;
  ModeInfo = saved;
  facts.processor = ProcessorValue();
  const GusResources card = GusResourcesInUse();
  facts.card = GusCardName() + " at " + Hex(card.port) + "h on IRQ" + Decimal(card.irq) +
               " with DMA " + Decimal(card.dma);
  const DiskCache& cache = DetectedDiskCache();
  if (cache.type != DiskCacheType::kNone) facts.cache = cache.name;
  facts.drives = LocalHardDisks();
  facts.cmos_kilobytes = CmosMemoryKilobytes();
  facts.free_xms_kilobytes = XmsFreeTotal();
  DateTime program_date;
  // The optional stays empty when no date is found, and the page then leaves out the age lines.
  if (ProgramFileDate(program_date)) facts.program_date = program_date;
  const DosDate today = DosGetDate();
  facts.today.year = today.year;
  facts.today.month = today.month;
  facts.today.day = today.day;
  // Must come before the copy below, which takes the global record as loaded.
  LoadStatistics();
  facts.statistics = statistics;
  return facts;
}

void ShowProgramInformation() {
  ShowPageAndWait(ProgramInformationPage(ReadProgramFacts()), 0);

  SelectPageStyle(PageStyle::kNewStyle);
  OpenMessagePage(30, 20);
  // Has to match the style selected just above, as the loop switches style only when a line
  // differs from the one before it.
  bool old_style = false;
  for (const ContactLine& line : ContactLines()) {
    if (line.old_style != old_style) {
      old_style = line.old_style;
      SelectPageStyle(old_style ? PageStyle::kOldStyle : PageStyle::kNewStyle);
    }
    DrawStyleText(static_cast<uint16_t>(line.x), static_cast<uint16_t>(line.y), line.text);
  }
  // Revealed after the loop, so the contact lines appear together.
  RevealMessagePage();
  WaitForKeyAndDrop();
  CloseMessagePage();
}
