/*
 * Carries two bytes from one run to the next, separation first and global volume second. Saving
 * takes the separation from the shell and the volume from the engine. Loading checks both bytes
 * before it stores either, so a bad file is never half applied.
 */
#include "shell/pan_file.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "platform/dos/dos.h"
#include "shell/notice.h"
#include "shell/shell.h"
#include "support/format.h"

namespace {

constexpr uint32_t kPanFileBytes = 2;
constexpr uint8_t kMaxVolume = 64;

std::string PanFilePath() { return ProgramDir() + "ORBANDEL.PAN"; }

// Writes the 2 bytes over an existing file in place (cutting anything after
// them), or into a new one, so a failed write never leaves the old file empty.
bool WritePanFile(const std::array<uint8_t, kPanFileBytes>& bytes) {
  const std::string path = PanFilePath();
  uint16_t handle = 0;
  uint8_t attributes = 0;
  const bool exists = DosGetAttributes(path, attributes) == kDosOk;
  const uint16_t opened =
      exists ? DosOpen(path, kDosReadWrite, handle) : DosCreate(path, 0, handle);
  if (opened != kDosOk) return false;
  uint32_t written = 0;
  bool ok =
      DosWrite(handle, bytes.data(), kPanFileBytes, written) == kDosOk && written == kPanFileBytes;
  // A DOS write of zero bytes ends the file at the current position: an old 5-byte file shrinks to
  // 2.
  if (ok) ok = DosWrite(handle, bytes.data(), 0, written) == kDosOk;  // end of file here
  // The close stands first in the expression so that it runs even after a failed write.
  ok = DosClose(handle) == kDosOk && ok;
  if (!ok && !exists) DosDelete(path);
  return ok;
}

}  // namespace

void SavePanSettings() {
  const std::array<uint8_t, kPanFileBytes> bytes = {static_cast<uint8_t>(shell.stereo_separation),
                                                    GetGlobalVolume()};
  if (!WritePanFile(bytes)) Bell();
}

void LoadPanSettings() {
  shell.remembered_volume = kMaxVolume;
  uint16_t handle = 0;
  if (DosOpen(PanFilePath(), kDosReadOnly, handle) != kDosOk) return;
  // The spare third byte exposes a file that is too long: it gives read = 3, not 2.
  std::array<uint8_t, kPanFileBytes + 1> bytes{};
  uint32_t read = 0;
  const bool read_ok = DosRead(handle, bytes.data(), bytes.size(), read) == kDosOk;
  DosClose(handle);
  const auto separation = static_cast<int8_t>(bytes[0]);
  if (!read_ok || read != kPanFileBytes || separation < -127 || bytes[1] > kMaxVolume) return;
  shell.stereo_separation = separation;
  shell.remembered_volume = bytes[1];
  SetStereoSeparation(shell.stereo_separation);
  SetGlobalVolume(shell.remembered_volume);
}
