#pragma once
// Disk caches: which one is installed (the first that answers its probe),
// and making it write its buffers to disk.
#include <cstdint>
#include <string>

enum class DiskCacheType : uint8_t {
  kNone = 0,
  kPcCache = 1,
  kPcCache5 = 2,
  kPcCacheSys = 3,
  kSmartDrive = 4,
  kSmartDriveSys = 5,
  kNortonCache = 6,
  kNlCache = 7,
  kHyperDisk = 8,
  kSilverCache = 9,
  kCacheClk = 10,
  kQuickCache = 11,
  kCombiDisk = 12,
  kPcKwik = 13,
  kWindowsVirtualFileCache = 14,
  kCompaqSysPro = 15,
  kWindows95 = 16,
};

struct DiskCache {
  DiskCacheType type = DiskCacheType::kNone;
  std::string name = "None";  // at most 40 characters
  uint8_t major = 0;
  uint8_t minor = 0;
};

// " " + major + "." + minor with at least two digits: 5, 1 gives " 5.01".
std::string CacheVersionText(uint8_t major, uint8_t minor);

// Runs the probes in their order; the first product that answers is the one.
DiskCache ProbeDiskCache();
// Start-up: probes once; DetectedDiskCache() answers from then on.
void DetectDiskCache();
const DiskCache& DetectedDiskCache();

// Asks the detected cache to write its buffers, with the timer tick and
// Ctrl-Break hooked meanwhile.
void FlushDiskCache();
