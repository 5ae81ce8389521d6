#include "packs/pack.h"

#include <algorithm>
#include <vector>

#include "packs/crc32.h"
#include "platform/dos/dos.h"
#include "support/fatal.h"
#include "support/format.h"

namespace {

// The header and the tables must be there whole: a file that ends inside
// them, or cannot be read, is no pack.
void ReadBytes(uint16_t handle, void* buffer, uint32_t count) {
  uint32_t bytes_read = 0;
  if (DosRead(handle, buffer, count, bytes_read) != kDosOk || bytes_read != count) {
    FatalError("TPack.Init: Pack file is corrupt!");
  }
}

int32_t ReadLongint(uint16_t handle) {
  std::array<uint8_t, 4> bytes{};
  ReadBytes(handle, bytes.data(), 4);
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                              uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

// The table as the 4*count bytes it occupies in the file.
uint32_t UpdateOverTable(uint32_t crc, const std::array<int32_t, kPackMaxItems + 1>& table,
                         int32_t count) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(count) * 4);
  for (int32_t i = 1; i <= count; ++i) {
    const auto value = static_cast<uint32_t>(table[static_cast<std::size_t>(i)]);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  return Crc32UpdateBytes(crc, bytes);
}

// The integrity warning stands on a freshly cleared colour text screen.
void ShowModifiedWarning(const std::string& pack_name) {
  const std::array<std::string, 7> lines = {
      "Warning! " + pack_name + " has been modified or damaged!",
      "Please unpack the original zipfile for the original version",
      "of the file because this program will not work correctly with",
      "modified files.",
      "",
      "Note: It is recommended to check your harddisk for errors with",
      "any disk surface scanners to detect and fix any disk problems.",
  };
  for (const std::string& line : lines) DosWriteText(line + "\r\n");
}

}  // namespace

void TPack::Init(std::string_view name) {
  Done();
  PackName = CutText(std::string(name));
  if (DosOpen(PackName, kDosReadOnly, PackFile) != kDosOk) {
    FatalError("TPack.Init: Cannot open pack file (" + PackName + ")!");
  }
  is_open = true;
  signature = {};
  ReadBytes(PackFile, signature.data(), 4);
  if (signature != kPackSignature) FatalError("TPack.Init: Pack file is corrupt!");
  StoredCrc = ReadLongint(PackFile);
  ItemCount = ReadLongint(PackFile);
  // The tables hold 256 entries; a larger or negative count cannot be a pack.
  if (ItemCount < 0 || ItemCount > kPackMaxItems) FatalError("TPack.Init: Pack file is corrupt!");
  ItemOffset = {};
  ItemSize = {};
  for (int32_t i = 1; i <= ItemCount; ++i)
    ItemOffset[static_cast<std::size_t>(i)] = ReadLongint(PackFile);
  for (int32_t i = 1; i <= ItemCount; ++i)
    ItemSize[static_cast<std::size_t>(i)] = ReadLongint(PackFile);
  ProgressMode = kPackProgressNone;
}

void TPack::Seekto(int32_t item) {
  if (item < 1 || item > ItemCount)
    FatalError("TPack.Seekto: Invalid item given (" + Decimal(item) + ")");
  // An offset no seek can reach (before the file's start) cannot be an item's.
  uint32_t position = 0;
  if (DosSeek(PackFile, ItemOffset[static_cast<std::size_t>(item)], kDosSeekStart, position) !=
      kDosOk) {
    FatalError("TPack.Seekto: Pack file is corrupt!");
  }
}

void TPack::CheckIntegrity() {
  uint32_t position = 0;
  DosSeek(PackFile, static_cast<int32_t>(kPackHeaderBytes + 8 * static_cast<uint32_t>(ItemCount)),
          kDosSeekStart, position);
  uint32_t file_size = 0;
  DosFileSize(PackFile, file_size);

  uint32_t crc = PackCrcSeed;
  uint32_t blocks = 0;
  int32_t last = 0;
  std::array<uint8_t, kPackBlockBytes> buffer{};
  // At least one read, then on until the end of the file: an empty data region
  // reads 0 bytes once, a region of whole blocks ends without an empty read.
  do {
    uint32_t bytes_read = 0;
    const uint16_t error = DosRead(PackFile, buffer.data(), kPackBlockBytes, bytes_read);
    if (bytes_read != 0) crc = Crc32Update(crc, buffer.data(), static_cast<uint16_t>(bytes_read));
    ++blocks;
    if (ProgressMode == kPackProgressDots && blocks % 10 == 0) DosWriteText(".");
    DosSeek(PackFile, 0, kDosSeekCurrent, position);
    if (ProgressMode == kPackProgressProc && ProgressProc != nullptr) {
      ProgressProc(ProgressX, ProgressY, last, static_cast<int32_t>(position),
                   static_cast<int32_t>(file_size), int32_t{ProgressHeight}, ProgressScale);
    }
    if (error != kDosOk || bytes_read == 0) break;
  } while (position < file_size);

  crc = UpdateOverTable(crc, ItemOffset, ItemCount);
  crc = UpdateOverTable(crc, ItemSize, ItemCount);
  if (crc == static_cast<uint32_t>(StoredCrc)) return;

  SetColourTextMode();
  ShowModifiedWarning(PackName);
  DosExit(0);
}

void TPack::Done() {
  if (is_open) DosClose(PackFile);
  is_open = false;
  PackFile = kPackNoHandle;
}
