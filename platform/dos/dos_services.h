#pragma once
// The state behind the DOS services of platform/dos.h: drives and their host
// folders, current directories, the names DOS shows for host files, open
// handles, find searches, the environment and the memory arena. One instance
// is current at a time; the machine's device set owns it, and a test may make
// its own for a given set of settings.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/machine_settings.h"

namespace pc {

class XmsDriver;

constexpr int kDosDriveCount = 26;

// A DOS path taken apart: drive (0 = A:) and directory components, with "."
// and ".." already applied. Components are as the caller wrote them until
// resolved.
struct DosPathParts {
  uint8_t drive = 2;
  std::vector<std::string> components;
};

// A DOS path found on the host.
struct ResolvedPath {
  uint8_t drive = 2;
  std::vector<std::string> dos_components;   // DOS names; the last may be a new name
  std::vector<std::string> host_components;  // host names, the same count
  std::string host_path;                     // the full host path
  std::string host_parent;                   // host folder holding the last component
  bool exists = false;
  bool is_directory = false;
  struct stat info {};
};

// The DOS names of one host folder, refreshed when the folder changes.
struct DirectoryTable {
  struct timespec modified {};
  off_t size_bytes = 0;             // with the time, tells a changed folder on coarse clocks
  std::vector<NamedEntry> entries;  // in DOS name order
  std::unordered_map<std::string, size_t> by_dos_name;
  std::unordered_map<std::string, size_t> by_host_name;
  std::unordered_map<std::string, size_t>
      by_upper_host_name;  // the first of names that meet in capitals
};

// Short host names of one folder whose DOS names were settled without a
// table; they stand while the folder is unchanged, as a table does.
struct SettledNames {
  struct timespec modified {};
  off_t size_bytes = 0;
  std::vector<NamedEntry> entries;
};

// Conventional memory blocks with an MCB-like arena: each block has one
// header paragraph in front of the segment handed out.
class DosMemoryArena {
 public:
  DosMemoryArena();
  uint16_t Allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest_available);
  uint16_t Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest_available);
  uint16_t Free(uint16_t segment);
  uint16_t LargestFree() const;
  uint32_t TotalFreeBytes() const;

 private:
  struct Block {
    uint16_t header = 0;  // segment of the header paragraph
    uint16_t paragraphs = 0;
    bool free = true;
  };
  std::list<Block>::iterator FindOwned(uint16_t segment);
  void MergeFree();
  std::list<Block> blocks_;  // in address order, covering the arena without gaps
};

class DosServices {
 public:
  explicit DosServices(const MachineSettings& settings);
  ~DosServices();
  DosServices(const DosServices&) = delete;
  DosServices& operator=(const DosServices&) = delete;

  // The instance in use: the newest one alive (the machine's, or one a test
  // made); made from the host environment's settings when none is alive.
  static DosServices& Current();

  // --- drives and paths -------------------------------------------------------
  bool DriveExists(uint8_t drive) const {
    return drive < kDosDriveCount && !drive_roots_[drive].empty();
  }
  const std::string& DriveRoot(uint8_t drive) const { return drive_roots_[drive]; }
  // The current drive and directories start at the host's working folder,
  // named as a DOS path the first time either is needed: a run that only
  // names absolute paths with their drives never needs them.
  uint8_t current_drive() {
    SettleStartDirectory();
    return current_drive_;
  }
  void set_current_drive(uint8_t drive) {
    SettleStartDirectory();
    current_drive_ = drive;
  }
  const std::vector<std::string>& CurrentDirectory(uint8_t drive) {
    SettleStartDirectory();
    return current_dirs_[drive];
  }
  void SetCurrentDirectory(uint8_t drive, std::vector<std::string> components) {
    SettleStartDirectory();
    current_dirs_[drive] = std::move(components);
  }
  // Drive numbers as functions 44xxh and 36h take them: 0 the current drive, 1 = A:.
  std::optional<uint8_t> DriveFromNumber(uint8_t number);

  uint16_t ParsePath(std::string_view path, DosPathParts& parts);
  // Finds every component on the host. With allow_new_last, a last component
  // that does not exist is fine (exists false); its name is then the short
  // form DOS would create.
  uint16_t Resolve(const DosPathParts& parts, bool allow_new_last, ResolvedPath& resolved);
  uint16_t ResolvePath(std::string_view path, bool allow_new_last, ResolvedPath& resolved);
  // False for a host link whose target lies outside the drive's folder: DOS
  // cannot name such a target, so the link is treated as absent.
  bool InsideDrive(uint8_t drive, const std::string& host_path) const;
  // The DOS path of a host path that lies on a drive ("C:\DIR\FILE.EXT").
  std::optional<std::string> HostToDosPath(const std::string& host_path);
  std::optional<DosPathParts> HostToDosParts(const std::string& host_path);
  static std::string FormatDosPath(uint8_t drive, const std::vector<std::string>& components);

  const DirectoryTable* Table(const std::string& host_folder);
  // The DOS name of a short host name that keeps its capitals, found without a table.
  std::optional<std::string> WinningShortName(const std::string& host_folder,
                                              const std::string& name);
  std::optional<bool> BeatenByCaseVariant(const std::string& host_folder, const std::string& name,
                                          const std::string& upper);
  void ForgetTable(const std::string& host_folder) {
    tables_.erase(host_folder);
    settled_.erase(host_folder);
  }

  // --- files ------------------------------------------------------------------
  struct OpenFile {
    int descriptor = -1;
    uint8_t access = kDosReadOnly;
  };
  static constexpr uint16_t kFirstFileHandle = 5;  // 0..4: stdin, stdout, stderr, aux, prn
  static constexpr uint16_t kHandleCount = 255;
  uint16_t AddFile(int descriptor, uint8_t access, uint16_t& handle);
  OpenFile* File(uint16_t handle);
  void RemoveFile(uint16_t handle);

  // --- find first / next --------------------------------------------------------
  uint32_t AddSearch(std::vector<DosFindData> results);
  std::vector<DosFindData>* Search(uint32_t id);
  void EndSearch(uint32_t id);

  // --- environment and program ------------------------------------------------------
  // COMSPEC and TEMP are found on the host the first time they are asked
  // for, by name or with the whole environment; most runs never ask.
  const std::vector<std::string>& environment();
  std::optional<std::string> EnvironmentValue(std::string_view name);
  // Found on the host the first time it is asked for; most runs never ask.
  const std::string& program_path();
  const std::vector<std::string>& command_line() const { return settings_.program_arguments; }
  const MachineSettings& settings() const { return settings_; }
  DosCountryInfo country() const { return country_; }

  DosMemoryArena& memory() { return memory_; }
  XmsDriver& xms() { return *xms_; }

 private:
  void SetUpDrives();
  void SetUpCurrentDirectory();
  void SettleStartDirectory();
  void SetUpEnvironment();
  void SetUpProgramPath();
  void SetUpCountry();
  void SettleHostPaths();
  // The names settled in the folder (info: its stat now), if it has not changed since.
  SettledNames* SettledIn(const std::string& host_folder, const struct stat& info);
  const NamedEntry* SettledDosName(const std::string& host_folder, const struct stat& info,
                                   const std::string& dos_name);
  void Settle(const std::string& host_folder, const struct stat& info, const std::string& name,
              const std::string& dos_name);

  MachineSettings settings_;

  std::array<std::string, kDosDriveCount> drive_roots_;  // real host folders; empty: no drive
  std::array<std::vector<std::string>, kDosDriveCount> current_dirs_;
  uint8_t current_drive_ = 2;
  std::optional<std::string> start_folder_;  // the host's working folder until it is named
  std::unordered_map<std::string, DirectoryTable> tables_;
  std::unordered_map<std::string, std::vector<NamedEntry>>
      given_names_;  // aliases handed out, per folder
  std::unordered_map<std::string, SettledNames> settled_;

  std::array<OpenFile, kHandleCount> files_{};

  static constexpr size_t kMaxSearches = 64;
  std::list<std::pair<uint32_t, std::vector<DosFindData>>> searches_;  // newest first
  uint32_t next_search_id_ = 1;

  std::vector<std::string> environment_;
  std::string shell_host_path_;  // COMSPEC's and TEMP's host paths, as named at the start
  std::string temp_host_path_;
  bool host_paths_pending_ = false;
  std::optional<std::string> program_path_;
  DosCountryInfo country_;
  DosMemoryArena memory_;
  std::unique_ptr<XmsDriver> xms_;
};

// Date order, date and time separators and the 12/24-hour clock from host
// date and time formats such as "%d.%m.%Y" and "%H:%M:%S".
void ReadCountryFormats(std::string_view date_format, std::string_view time_format,
                        DosCountryInfo& info);

// Every DOS service is a yield point of the machine, when one runs.
void DosYield();

// Host file facts as DOS shows them.
uint8_t DosAttributesOf(const std::string& host_name, const struct stat& info);
bool HostWritable(const struct stat& info);
void PackDosDateTime(time_t when, uint16_t& date, uint16_t& time);

}  // namespace pc
