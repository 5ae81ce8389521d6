/*
 * Walks one directory twice: the first pass counts the module files for the progress bar, the
 * second loads, starts and records those FindRecord does not know. The engine is emptied before
 * the walk and after each load, so AddRecord describes only the module just loaded. The log lives
 * in an inner block, so it is closed before the text screen comes back.
 */
#include "selector/batch_add.h"

#include <optional>

#include "config/settings.h"
#include "engine/engine.h"
#include "graphics/title.h"
#include "platform/dos/dos.h"
#include "selector/database.h"
#include "selector/dir_entry.h"
#include "selector/list_screen.h"
#include "selector/probe.h"
#include "support/format.h"
#include "survey/cache.h"

namespace {

constexpr uint32_t kStartedPlayingMs = 100;

// LOAD.TXT: appended to in the program's directory, else in TEMP's. When
// neither can be written the lines go nowhere and the batch still runs.
class LoadLog {
 public:
  LoadLog() {
    const std::optional<std::string> temp = DosGetEnvironment("TEMP");
    for (const std::string& path :
         {ProgramDir() + "LOAD.TXT", temp ? AddBackslash(*temp) + "LOAD.TXT" : std::string()}) {
      if (path.empty()) continue;
      if (OpenForAppending(path)) {
        path_ = path;
        Write("\r\n");
        return;
      }
      if (DosCreate(path, 0, handle_) == kDosOk) {
        path_ = path;
        return;
      }
    }
  }
  ~LoadLog() {
    // A non-empty path_ is the mark that handle_ is open; the other methods rely on it too.
    if (!path_.empty()) DosClose(handle_);
  }
  LoadLog(const LoadLog&) = delete;
  LoadLog& operator=(const LoadLog&) = delete;

  const std::string& path() const { return path_; }
  void Write(std::string_view text) {
    if (path_.empty()) return;
    uint32_t written = 0;
    DosWrite(handle_, text.data(), static_cast<uint32_t>(text.size()), written);
  }
  // Closing and opening again puts what was written on the disk.
  void Reopen() {
    if (path_.empty()) return;
    DosClose(handle_);
    // A failed reopen clears path_, which silences later writes and keeps the destructor from
    // closing the handle twice.
    if (!OpenForAppending(path_)) path_.clear();
  }

 private:
  bool OpenForAppending(const std::string& path) {
    if (DosOpen(path, kDosWriteOnly, handle_) != kDosOk) return false;
    uint32_t end = 0;
    DosSeek(handle_, 0, kDosSeekEnd, end);
    return true;
  }

  std::string path_;
  uint16_t handle_ = 0;
};

void AddOne(const std::string& path, std::string_view name, LoadLog& log) {
  // The name is written before the load, so if the load hangs, the last line of the log names the
  // file.
  log.Write("Loading " + std::string(name) + "...");
  log.Reopen();
  FlushDiskCache();
  if (LoadModuleTitled(path, 0, settings.upload_by_dma ? 1 : 0) == kLoadOk) {
    log.Write("Done.\r\n");
    StartPlaying(0, 127, settings.gus_timer ? 1 : 0);
    DelayMilliseconds(kStartedPlayingMs);
    // Must come between StartPlaying and UnloadModule, because the record is built from what the
    // engine reports.
    if (const uint16_t error = AddRecord(path); error != kDosOk) {
      log.Write("Not added to the database (error " + Decimal(error) + ").\r\n");
    }
    StopPlaying();
    FlushDiskCache();
  } else {
    log.Write("Failed.\r\n");
  }
  UnloadModule();
}

}  // namespace

bool IsBatchModuleFile(uint8_t attributes, std::string_view name) {
  if ((attributes & kDosAttrDirectory) != 0) return false;
  // The extension runs from the first dot and case counts: "A.MOD" passes, "A.B.MOD" (extension
  // "B.MOD") and "a.mod" do not.
  const std::string_view extension = ExtensionOf(name);
  return extension == "MOD" || extension == "S3M" || extension == "XM";
}

BatchAddResult BatchAdd(std::string_view directory) {
  const std::string folder(directory);
  UnloadModule();
  BatchAddResult result;
  {
    LoadLog log;
    result.log_path = log.path();
    TitleScreen(true, kTitleStripBatchAdd);
    ForEachName(folder, [&](const DosFindData& found) {
      if (IsBatchModuleFile(found.attributes, found.name)) ++result.total;
      return true;
    });
    ForEachName(folder, [&](const DosFindData& found) {
      if (ListKeyPressed()) return false;
      if (!IsBatchModuleFile(found.attributes, found.name)) return true;
      if (!FindRecord(folder + found.name)) AddOne(folder + found.name, found.name, log);
      // Known files and failed loads count too, so the bar moves on for them as well.
      ++result.done;
      TitleProgress(result.done, result.total);
      return true;
    });
  }
  SelectorTextScreen();
  while (ListKeyPressed()) ListReadKey();
  return result;
}
