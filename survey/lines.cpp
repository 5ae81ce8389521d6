/*
 * Gathers the survey's rows as plain label and value strings; nothing here draws. SurveyLines
 * fixes the order of the rows, takes each value from its own function and puts the disk rows in
 * the middle when they are wanted. Nothing is kept between calls: BIOS, DOS and the card unit are
 * asked when a value is built, while processor and disk cache come from what the start-up stored.
 */
#include "survey/lines.h"

#include <algorithm>

#include "card/gus.h"
#include "config/settings.h"
#include "engine/engine.h"
#include "platform/dos/dos.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "shell/cmdline.h"
#include "support/format.h"
#include "support/xmsmem.h"
#include "survey/cache.h"
#include "survey/cpu.h"
#include "survey/disks.h"

namespace {

// Caps the disks added into the total; a disk beyond the 16th still gets its own line.
constexpr uint8_t kSizeSumDisks = 16;
constexpr size_t kMaxOemName = 255;

// A NUL-terminated text in conventional memory at a far address.
std::string FarText(uint32_t far_address) {
  std::string text;
  const auto segment = static_cast<uint16_t>(far_address >> 16);
  const auto offset = static_cast<uint16_t>(far_address);
  // The cap ends the loop when the text has no NUL. The offset is cut to 16 bits, so a text near
  // the end of its segment wraps to the segment's start.
  for (uint16_t index = 0; index < kMaxOemName; ++index) {
    const char c = static_cast<char>(*FarPtr(segment, static_cast<uint16_t>(offset + index)));
    if (c == '\0') break;
    text += c;
  }
  return text;
}

}  // namespace

std::string VideoCardValue() {
  VbeControllerInfo info;
  // Without an answer from VBE the value is empty, and the label still gets its row.
  if (VbeGetControllerInfo(info) != kVbeSuccess) return {};
  return FarText(info.oem_string) + " (" + Decimal(info.total_memory_64k * 64) + "k)";
}

std::string ProcessorValue() {
  const ProcessorInfo& processor = Processor();
  return processor.name + " " + Decimal(processor.clock_mhz) + "MHz, FPU is " +
         processor.coprocessor;
}

// The engine reads ULTRASND on its own; a card found by searching has no
// ULTRASND behind it, so the card unit's configuration stands in.
std::string SoundcardValue() {
  int32_t port = EnvGusPort();
  int32_t irq = EnvGusIrq();
  int32_t dma = EnvGusDma();
  // Port, IRQ and DMA are replaced together, so the line does not mix values from ULTRASND with
  // those of the search.
  if (port == 0 && GusFoundBySearch()) {
    port = GusConfiguration().port;
    irq = GusConfiguration().gf1_irq;
    dma = GusConfiguration().play_dma;
  }
  return GusCardName() + " at " + Hex(port) + "h IRQ" + Decimal(irq) + " DMA" + Decimal(dma);
}

std::string OutputChipValue() {
  return "44KHz, " + Decimal(GusSampleWidth()) + "bits, Stereo, " + GusChipName();
}

std::string FreeMemoryValue() {
  return WithCommas(XmsFreeTotal()) + "k / " +
         Decimal(static_cast<int32_t>(DosTotalFreeMemory() / 1024)) + "k";
}

std::string DiskCacheValue() {
  const DiskCache& cache = DetectedDiskCache();
  return cache.type != DiskCacheType::kNone ? cache.name : "No cache has been installed";
}

std::string CompilationDateValue() {
  DosFindData found;
  // The date is the time stamp of the program's own file, not one built into the code. The three
  // attributes let the search match the file even when it is read-only, hidden or a system file.
  if (DosFindFirst(DosProgramPath(), kDosAttrReadOnly | kDosAttrHidden | kDosAttrSystem, found) !=
      kDosOk) {
    return {};
  }
  const DateTime date = UnpackDosDateTime(found.date, found.time);
  return LongDate(date.year, date.month, date.day);
}

std::string RunningTimesValue(const StatisticsRecord& totals) {
  return Decimal(totals.started) + " (" + Decimal(totals.played) + " module" +
         Plural(0, totals.played) + ", " + Duration(totals.seconds) + ")";
}

std::vector<SurveyLine> HardDiskLines() {
  const uint8_t count = BiosHardDiskCount();
  std::vector<IdentifiedDisk> disks;
  // With a count of 255 the 8-bit disk number wraps from 255 to 0, which is still <= count; the
  // test for 0 ends the loop.
  for (uint8_t disk = 1; disk <= count && disk != 0; ++disk) disks.push_back(IdentifyDisk(disk));
  int32_t megabytes = 0;
  for (size_t index = 0; index < std::min<size_t>(disks.size(), kSizeSumDisks); ++index) {
    const IdentifiedDisk& disk = disks[index];
    // 2048 sectors of 512 bytes make a megabyte: 1024 cylinders * 16 heads * 63 sectors / 2048 =
    // 504. Each disk is rounded down before it is added.
    megabytes +=
        static_cast<int32_t>(uint32_t{disk.cylinders} * disk.heads * disk.sectors_per_track / 2048);
  }
  std::vector<SurveyLine> lines;
  lines.push_back(
      {"HDD Sizes", count == 0 ? "No harddisks found" : WithCommas(megabytes) + " Megabytes"});
  for (size_t index = 0; index < disks.size(); ++index) {
    lines.push_back({"Harddisk " + Decimal(static_cast<int32_t>(index + 1)),
                     disks[index].model + " (" + disks[index].firmware + ")"});
  }
  return lines;
}

std::vector<SurveyLine> SurveyLines(const StatisticsRecord& totals) {
  std::vector<SurveyLine> lines = {
      {"Video Card", VideoCardValue()},      {"CPU Type", ProcessorValue()},
      {"Soundcard Found", SoundcardValue()}, {"Output Chip", OutputChipValue()},
      {"Free XMS/Conv", FreeMemoryValue()},  {"Harddisk Cache", DiskCacheValue()},
  };
  if (settings.hard_disk_check && !WordPresent("nohdcheck")) {
    // The returned vector lives until the loop ends, so its strings can be moved out.
    for (SurveyLine& line : HardDiskLines()) lines.push_back(std::move(line));
  }
  lines.push_back({"Compilation Date", CompilationDateValue()});
  lines.push_back({"Running Times", RunningTimesValue(totals)});
  return lines;
}
