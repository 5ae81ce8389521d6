#include "shell/statistics.h"

#include <array>
#include <string>

#include "platform/dos/dos.h"
#include "shell/shell.h"
#include "support/format.h"

StatisticsRecord statistics;

namespace {

using RecordBytes = std::array<uint8_t, kStatisticsFileBytes>;

std::string StatisticsPath() { return ProgramDir() + "ORBANDEL.STP"; }

int32_t Le32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                              uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

void PutLe32(uint8_t* bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool WriteRecord(uint16_t handle, const StatisticsRecord& record) {
  RecordBytes bytes{};
  PutLe32(&bytes[0], record.started);
  PutLe32(&bytes[4], record.played);
  PutLe32(&bytes[8], record.seconds);
  uint32_t position = 0;
  uint32_t written = 0;
  return DosSeek(handle, 0, kDosSeekStart, position) == kDosOk &&
         DosWrite(handle, bytes.data(), kStatisticsFileBytes, written) == kDosOk &&
         written == kStatisticsFileBytes;
}

// The whole record, from a file of exactly 12 bytes.
bool ReadRecord(uint16_t handle, StatisticsRecord& record) {
  uint32_t size = 0;
  if (DosFileSize(handle, size) != kDosOk || size != kStatisticsFileBytes) return false;
  RecordBytes bytes{};
  uint32_t position = 0;
  uint32_t read = 0;
  if (DosSeek(handle, 0, kDosSeekStart, position) != kDosOk ||
      DosRead(handle, bytes.data(), kStatisticsFileBytes, read) != kDosOk ||
      read != kStatisticsFileBytes) {
    return false;
  }
  record = {Le32(&bytes[0]), Le32(&bytes[4]), Le32(&bytes[8])};
  return true;
}

// Makes the missing file with the zero record; a file that could not be
// written whole is removed again.
bool CreateZeroFile(uint16_t& handle) {
  const std::string path = StatisticsPath();
  if (DosCreate(path, 0, handle) != kDosOk) return false;
  if (WriteRecord(handle, StatisticsRecord{})) return true;
  DosClose(handle);
  DosDelete(path);
  return false;
}

// Opens the file; with create, a file that does not exist is made first.
// A file that exists but cannot be opened is never replaced.
bool OpenStatistics(uint8_t mode, bool create, uint16_t& handle) {
  const std::string path = StatisticsPath();
  if (DosOpen(path, mode, handle) == kDosOk) return true;
  uint8_t attributes = 0;
  const uint16_t missing = DosGetAttributes(path, attributes);
  if (!create || (missing != kDosFileNotFound && missing != kDosPathNotFound)) return false;
  return CreateZeroFile(handle);
}

// The counts wrap as 32-bit numbers do, whatever a file holds.
int32_t Plus(int32_t count, uint32_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(count) + amount);
}

void FlushDiskCache() {
  if (shell_links.flush_disk_cache != nullptr) shell_links.flush_disk_cache();
}

// Reads the record, changes one field and writes it back in place.
template <typename Change>
void UpdateStatistics(bool create, Change change) {
  uint16_t handle = 0;
  if (!OpenStatistics(kDosReadWrite, create, handle)) return;
  StatisticsRecord record;
  const bool updated = ReadRecord(handle, record) && (change(record), WriteRecord(handle, record));
  DosClose(handle);
  if (!updated) return;
  statistics = record;
  FlushDiskCache();
}

}  // namespace

void CountStart() {
  UpdateStatistics(true,
                   [](StatisticsRecord& record) { record.started = Plus(record.started, 1); });
}

void LoadStatistics() {
  uint16_t handle = 0;
  if (!OpenStatistics(kDosReadOnly, true, handle)) return;
  StatisticsRecord record;
  if (ReadRecord(handle, record)) statistics = record;
  DosClose(handle);
}

void AddPlayingTime(uint16_t seconds) {
  UpdateStatistics(false, [seconds](StatisticsRecord& record) {
    record.seconds = Plus(record.seconds, seconds);
  });
}

void CountPlayed() {
  UpdateStatistics(false, [](StatisticsRecord& record) { record.played = Plus(record.played, 1); });
}
