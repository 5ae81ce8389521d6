// Each cache answers its own signature call; a product that is not there
// leaves the registers as they were.
#include "survey/cache.h"

#include <array>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/interrupt_calls.h"
#include "platform/dos/multiplex.h"
#include "platform/machine/cpu.h"
#include "support/format.h"
#include "survey/windows.h"

namespace {

constexpr uint16_t kNortonSignature = 0x4E55;
constexpr char kSmartDriveDevice[] = "SMARTAAR";

DiskCache detected;

MultiplexRegisters Multiplex(MultiplexRegisters registers) {
  CallMultiplex(registers);
  return registers;
}

DiskCache Found(DiskCacheType type, std::string name, uint8_t major = 0, uint8_t minor = 0) {
  return {type, std::move(name), major, minor};
}

DiskCache Versioned(DiskCacheType type, const char* name, uint8_t major, uint8_t minor) {
  return Found(type, name + CacheVersionText(major, minor), major, minor);
}

// The two Norton calls that every probe (function FE00h) and every flush
// (FE03h) makes, whatever cache there is.
void NortonCalls(uint16_t function) {
  for (const uint16_t si : {0x444D, 0x4653}) {
    Multiplex({.ax = function, .si = si, .di = kNortonSignature});
  }
}

bool SmartDriveSysAnswers() {
  uint16_t handle = 0;
  if (DosOpen(kSmartDriveDevice, kDosReadOnly, handle) != kDosOk) return false;
  std::array<uint8_t, 40> control{};
  uint16_t read = 0;
  const bool answered = DosIoctlReadHandle(handle, control.data(), 40, read) == kDosOk;
  DosClose(handle);
  return answered;
}

bool NortonAnswers() {
  return Multiplex({.ax = 0xFE00, .si = 0x4346, .di = kNortonSignature}).si == 0x6366 ||
         Multiplex({.ax = 0xFE00, .si = 0x4353, .di = kNortonSignature}).si == 0x7363;
}

bool CombiDiskAnswers() {
  std::array<uint8_t, 50> buffer{};
  uint16_t read = 0;
  if (DosIoctlReadDrive(0, buffer.data(), 50, read) != kDosOk) return false;
  return std::memcmp(buffer.data(), "COMBI\0", 6) == 0;
}

// The probes after SmartDrive's, in their order; each gives kNone when its
// product does not answer.
DiskCache ProbeOthers() {
  if (NortonAnswers()) return Found(DiskCacheType::kNortonCache, "Norton-Cache");

  InterruptRegisters pc_cache{.ax = 0xFFA5, .cx = 0x1111};
  CallKeyboardBios(pc_cache);
  if (pc_cache.cx >> 8 == 0) return Found(DiskCacheType::kPcCache, "PC-Cache");

  InterruptRegisters pc_cache5{.ax = 0x2BFF, .cx = 0x4358};
  CallDos(pc_cache5);
  if ((pc_cache5.ax & 0xFF) == 0) return Found(DiskCacheType::kPcCache5, "PC-Cache 5.0");

  InterruptRegisters pc_cache_sys{.ax = 0x00FF, .si = 0x4358};
  CallAbsoluteDiskRead(pc_cache_sys);
  if (pc_cache_sys.si == 0x6378) {
    return Versioned(DiskCacheType::kPcCacheSys, "PC-Cache.Sys",
                     static_cast<uint8_t>(pc_cache_sys.dx >> 8),
                     static_cast<uint8_t>(pc_cache_sys.dx));
  }

  const MultiplexRegisters nl_cache = Multiplex({.ax = 0xD8C0});
  if ((nl_cache.ax & 0xFF) == 0xFF) {
    constexpr std::array<const char*, 4> kNames = {"NLCache", "NLCacheC", "NLCacheX", "NLCacheM"};
    const uint8_t variant = static_cast<uint8_t>(nl_cache.cx);
    return Found(DiskCacheType::kNlCache, kNames[variant <= 3 ? variant : 0]);
  }

  const MultiplexRegisters hyper = Multiplex({.ax = 0xDF00, .bx = 0x4448});
  if ((hyper.ax & 0xFF) == 0xFF && hyper.cx == 0x5948) {
    return Found(DiskCacheType::kHyperDisk, "HyperDisk");
  }

  const MultiplexRegisters silver = Multiplex({.ax = 0x4E53, .bx = 0x0100});
  if (silver.ax == 0 && silver.bx == 0x4E53)
    return Found(DiskCacheType::kSilverCache, "SilverCache");

  const MultiplexRegisters clock = Multiplex({.ax = 0x5758, .bx = 0x4858, .dx = 0x4443});
  if (clock.bx == 0x6878 && clock.dx == 0x6463) {
    return Versioned(DiskCacheType::kCacheClk, "CacheClk", static_cast<uint8_t>(clock.cx >> 8),
                     static_cast<uint8_t>(clock.cx));
  }

  InterruptRegisters quick{.ax = 0x2700};
  CallDiskBios(quick);
  if (quick.ax == 0 && quick.bx != 0) {
    return Versioned(DiskCacheType::kQuickCache, "QuickCache II",
                     static_cast<uint8_t>(quick.bx >> 8), static_cast<uint8_t>(quick.bx));
  }

  if (CombiDiskAnswers()) return Found(DiskCacheType::kCombiDisk, "Combi-Disk");

  const MultiplexRegisters vxd = Multiplex({.ax = 0x1684, .bx = 0x048B});
  if (vxd.es != 0 || vxd.di != 0) {
    return Found(DiskCacheType::kWindowsVirtualFileCache, "Windows Virtual File Cache");
  }

  const MultiplexRegisters kwik = Multiplex({.ax = 0xCC01, .dx = 0x0001, .si = 0x5453});
  if (kwik.si == 0x7473) return Found(DiskCacheType::kPcKwik, "PC-Kwik: SuperPCK/QCache");

  InterruptRegisters compaq{.ax = 0xF400};
  CallKeyboardBios(compaq);
  const uint8_t compaq_al = static_cast<uint8_t>(compaq.ax);
  if (compaq.ax >> 8 == 0xE2 && (compaq_al == 1 || compaq_al == 2)) {
    return Found(DiskCacheType::kCompaqSysPro, "Compaq SysPro");
  }
  return {};
}

// While a cache flushes, the timer tick passes through a handler of the
// flush's own to the previous one, and Ctrl-Break does nothing.
InterruptHandler previous_tick = nullptr;
void ChainTick() { CallInterruptHandler(previous_tick); }
void IgnoreBreak() {}

void FlushByType(DiskCacheType type) {
  switch (type) {
    case DiskCacheType::kPcCache: {
      InterruptRegisters registers{.ax = 0xFFA5, .cx = 0xFFFF};
      CallKeyboardBios(registers);
      break;
    }
    case DiskCacheType::kPcCache5: {
      InterruptRegisters registers{.ax = 0xA100, .si = 0x4358};
      CallDiskBios(registers);
      break;
    }
    case DiskCacheType::kSmartDrive: Multiplex({.ax = 0x4A10, .bx = 0x0001}); break;
    case DiskCacheType::kSmartDriveSys: {
      uint16_t handle = 0;
      if (DosOpen(kSmartDriveDevice, kDosReadWrite, handle) == kDosOk) {
        const uint8_t flush = 0;
        uint16_t written = 0;
        DosIoctlWriteHandle(handle, &flush, 1, written);
        DosClose(handle);
      }
      break;
    }
    case DiskCacheType::kNortonCache:
      for (const uint16_t si : {0x4346, 0x4353}) {
        Multiplex({.ax = 0xFE03, .si = si, .di = kNortonSignature});
      }
      break;
    case DiskCacheType::kQuickCache: {
      InterruptRegisters registers{.ax = 0x2100};
      CallDiskBios(registers);
      break;
    }
    case DiskCacheType::kCombiDisk: {
      constexpr uint8_t kFlushCommand[] = {0x01, 0x0D, 0x80};
      for (uint8_t drive = 0; drive <= 26; ++drive) {
        uint16_t written = 0;
        DosIoctlWriteDrive(drive, kFlushCommand, 0, written);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

std::string CacheVersionText(uint8_t major, uint8_t minor) {
  return " " + Decimal(major) + "." + ZeroPad(minor, 2);
}

DiskCache ProbeDiskCache() {
  DiskCache cache;
  if (WindowsVersion() >= 0x0400) cache = Found(DiskCacheType::kWindows95, "Windows 95 Cache");
  if (cache.type == DiskCacheType::kNone) {
    const MultiplexRegisters smart = Multiplex({.ax = 0x4A10, .bx = 0, .bp = 0});
    if (smart.ax == 0xBABE) {
      cache = Versioned(DiskCacheType::kSmartDrive, "SmartDrive",
                        static_cast<uint8_t>(smart.bp >> 8), static_cast<uint8_t>(smart.bp));
    } else if (SmartDriveSysAnswers()) {
      cache = Found(DiskCacheType::kSmartDriveSys, "SmartDrive.Sys");
    }
  }
  NortonCalls(0xFE00);
  if (cache.type == DiskCacheType::kNone) cache = ProbeOthers();
  return cache;
}

void DetectDiskCache() { detected = ProbeDiskCache(); }

const DiskCache& DetectedDiskCache() { return detected; }

void FlushDiskCache() {
  previous_tick = GetVector(0x1C);
  const InterruptHandler previous_break = GetVector(0x1B);
  SetVector(0x1C, ChainTick);
  SetVector(0x1B, IgnoreBreak);
  FlushByType(detected.type);
  NortonCalls(0xFE03);
  SetVector(0x1C, previous_tick);
  SetVector(0x1B, previous_break);
}
