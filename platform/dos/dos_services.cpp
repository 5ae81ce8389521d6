/*
 * Translates between DOS paths and host files and keeps what DOS calls share: drive roots, current
 * directories, open handles, searches and environment. A DOS path goes through ParsePath, plain
 * text work, and then Resolve, which walks the host one component at a time; HostToDosParts goes
 * the other way. Both take names from per-folder caches stamped with the folder's modification
 * time and size: full tables from Table, or single names settled without one. Answers that need
 * host lookups (start directory, COMSPEC, TEMP, program path) wait until first use, so reach those
 * members through their accessors. Failures come back as DOS error codes, null pointers or empty
 * optionals.
 */
#include "platform/dos/dos_services.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/dos/private/xms_driver.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"

// POSIX leaves this declaration to the program; SetUpEnvironment walks the array.
extern char** environ;

namespace pc {

namespace {

// Every instance alive, oldest first; the newest is current.
std::vector<DosServices*>& LiveServices() {
  static auto* live = new std::vector<DosServices*>;  // outlives every static instance
  return *live;
}
// Filled by Current() when no instance is alive. Its constructor enters it in the live list, so
// later calls find it there, and it becomes current again once any newer instance is gone.
std::unique_ptr<DosServices> fallback_services;

// Links are resolved here so that drive roots can later be compared with realpath results as plain
// text. Nothing comes back for a missing path or one that is not a folder.
std::optional<std::string> RealFolder(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  struct stat info {};
  if (stat(buffer, &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return std::string(buffer);
}

// The root needs its own case: "/" + "/" + name would give "//name", and these strings are also
// keys of the per-folder caches, where two spellings would count as two folders.
std::string JoinHost(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A text comparison, so both paths must already be real paths. The separator check keeps
// "/srv/dos2" from counting as inside "/srv/dos", while "/srv/dos/a" does.
bool IsWithin(const std::string& root, const std::string& path) {
  if (root == "/" || path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// --- lifetime ------------------------------------------------------------------

DosServices::DosServices(const MachineSettings& settings)
    : settings_(settings),
      xms_(std::make_unique<XmsDriver>(settings.xms_installed, settings.xms_total_bytes,
                                       settings.xms_handles)) {
  // Drives come first because every host path is named against their roots. The instance joins the
  // live list last, so an exception on the way leaves no dangling pointer in it.
  SetUpDrives();
  SetUpCurrentDirectory();
  SetUpEnvironment();
  SetUpCountry();
  LiveServices().push_back(this);
}

// Closes the files the program left open. The pointer is searched for rather than popped, so
// instances may end in any order.
DosServices::~DosServices() {
  for (OpenFile& file : files_) {
    if (file.descriptor >= 0) close(file.descriptor);
  }
  std::vector<DosServices*>& live = LiveServices();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The answer changes as instances come and go, so callers should ask again rather than keep the
// reference.
DosServices& DosServices::Current() {
  if (!LiveServices().empty()) return *LiveServices().back();
  // Nobody made one (no machine runs): one from the host environment's
  // settings serves to the end of the process.
  fallback_services = std::make_unique<DosServices>(MachineSettingsFromEnvironment());
  return *fallback_services;
}

// --- drives --------------------------------------------------------------------------

void DosServices::SetUpDrives() {
  // C: is the whole host tree unless the settings give it another folder; they are read after this
  // and so replace it.
  drive_roots_[2] = "/";
  for (const auto& [letter, folder] : settings_.drives) {
    const char upper =
        static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (upper < 'A' || upper > 'Z') continue;
    const std::optional<std::string> real = RealFolder(folder);
    // A folder that cannot be resolved empties the root, which means no such drive. This holds for
    // C: too: it does not fall back to "/".
    drive_roots_[upper - 'A'] = real.value_or("");
  }
}

void DosServices::SetUpCurrentDirectory() {
  current_drive_ = 2;
  char buffer[PATH_MAX];
  // Only noted here; naming it as a DOS path costs folder lookups. If getcwd fails, the current
  // directory simply stays the root of C:.
  if (getcwd(buffer, sizeof buffer) != nullptr) start_folder_ = buffer;
}

void DosServices::SettleStartDirectory() {
  if (!start_folder_) return;
  const std::string folder = std::move(*start_folder_);
  start_folder_.reset();
  const std::optional<DosPathParts> parts = HostToDosParts(folder);
  if (!parts) return;
  current_drive_ = parts->drive;
  current_dirs_[parts->drive] = parts->components;
}

// The number is one above the drive index: 3 gives index 2, which is C:. Only 0 depends on the
// current drive, so only then is the start directory settled.
std::optional<uint8_t> DosServices::DriveFromNumber(uint8_t number) {
  if (number == 0) SettleStartDirectory();
  const uint8_t drive = number == 0 ? current_drive_ : static_cast<uint8_t>(number - 1);
  if (!DriveExists(drive)) return std::nullopt;
  return drive;
}

// --- paths ---------------------------------------------------------------------------

std::string DosServices::FormatDosPath(uint8_t drive, const std::vector<std::string>& components) {
  // The root comes out as "C:\" with its backslash, a deeper path without a trailing one: {"DOS",
  // "A.TXT"} gives "C:\DOS\A.TXT". Code that appends a name has to check for this.
  std::string path{static_cast<char>('A' + drive), ':', '\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += '\\';
    path += components[i];
  }
  return path;
}

// Works on the text alone and does not ask whether the components exist. Both slashes separate,
// and repeated ones count as one. With {"DOS"} as current directory, "..\GAMES//A.TXT" drops DOS
// and ends as {"GAMES", "A.TXT"}. An empty path yields the current directory itself.
uint16_t DosServices::ParsePath(std::string_view path, DosPathParts& parts) {
  const bool has_drive = path.size() >= 2 && path[1] == ':';
  const std::string_view rest = has_drive ? path.substr(2) : path;
  // Only a path with both a drive and a leading slash can do without the start directory: "\DOS"
  // still needs the current drive, and "D:FILE" the current directory of D:.
  if (!has_drive || rest.empty() || (rest.front() != '\\' && rest.front() != '/')) {
    SettleStartDirectory();
  }
  parts = {};
  parts.drive = current_drive_;
  if (has_drive) {
    const char letter = path[0];
    const char upper =
        static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (upper < 'A' || upper > 'Z') return kDosPathNotFound;
    parts.drive = static_cast<uint8_t>(upper - 'A');
    path.remove_prefix(2);
  }
  if (!DriveExists(parts.drive)) return kDosPathNotFound;
  const bool absolute = !path.empty() && (path.front() == '\\' || path.front() == '/');
  // Each drive has its own current directory, so "D:FILE" starts from that of D: even while C: is
  // current.
  if (!absolute) parts.components = current_dirs_[parts.drive];
  size_t start = 0;
  // The last component sets start to size + 1, which ends the loop. A trailing slash gives one
  // more, empty component, which is skipped.
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (parts.components.empty()) return kDosPathNotFound;  // the root has no parent
      parts.components.pop_back();
      continue;
    }
    // The host calls take C strings, so a zero byte would cut the path short and name a different
    // file.
    if (component.find('\0') != std::string_view::npos) return kDosPathNotFound;
    parts.components.emplace_back(component);
  }
  return kDosOk;
}

// Returns the cached table while the folder's stamp is unchanged, else reads the folder anew; null
// when it is no folder or cannot be read. The pointer survives tables being added for other
// folders, but a rebuild or ForgetTable of this folder invalidates what it points to.
const DirectoryTable* DosServices::Table(const std::string& host_folder) {
  struct stat info {};
  if (stat(host_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  auto found = tables_.find(host_folder);
  if (found != tables_.end() && SameTime(found->second.modified, info.st_mtim) &&
      found->second.size_bytes == info.st_size) {
    return &found->second;
  }

  DIR* folder = opendir(host_folder.c_str());
  if (folder == nullptr) return nullptr;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  closedir(folder);

  // Kept apart from the tables so that aliases outlive a rebuild, and ForgetTable as well: the
  // names given last time go in as the previous ones, and the new result replaces them.
  std::vector<NamedEntry>& given = given_names_[host_folder];
  DirectoryTable table;
  // The stamp was taken before the folder was read. A change made during the reading therefore
  // shows as a difference next time and causes a rebuild.
  table.modified = info.st_mtim;
  table.size_bytes = info.st_size;
  table.entries = AssignDosNames(std::move(names), given);
  given = table.entries;
  // Sorting has to come before the indexes, which store positions in this vector. emplace keeps
  // the first entry for a key, so host names that meet in capitals go to the one lowest in DOS
  // name order.
  std::sort(table.entries.begin(), table.entries.end(),
            [](const NamedEntry& a, const NamedEntry& b) { return a.dos_name < b.dos_name; });
  for (size_t i = 0; i < table.entries.size(); ++i) {
    table.by_dos_name.emplace(table.entries[i].dos_name, i);
    table.by_host_name.emplace(table.entries[i].host_name, i);
    table.by_upper_host_name.emplace(DosUpper(table.entries[i].host_name), i);
  }
  return &(tables_[host_folder] = std::move(table));
}

// Walks down from the drive's root; host is the folder reached so far and resolved.info its stat.
// A missing or non-folder component in the middle is "path not found", a missing last one "file
// not found" unless a new name is allowed. No components at all means the root itself. After an
// error, resolved is only partly filled and must not be used.
uint16_t DosServices::Resolve(const DosPathParts& parts, bool allow_new_last,
                              ResolvedPath& resolved) {
  resolved = {};
  resolved.drive = parts.drive;
  // The drive indexes the array unchecked, so it must be below kDosDriveCount; ParsePath ensures
  // that.
  std::string host = drive_roots_[parts.drive];
  if (host.empty()) return kDosPathNotFound;
  resolved.host_parent = host;
  resolved.host_path = host;
  resolved.exists = true;
  resolved.is_directory = true;
  if (stat(host.c_str(), &resolved.info) != 0) return kDosPathNotFound;

  for (size_t i = 0; i < parts.components.size(); ++i) {
    const bool last = i + 1 == parts.components.size();
    const std::string& wanted = parts.components[i];
    // resolved.info is the folder's stat. A name already settled there is
    // the one its table gives the DOS name first.
    const std::string upper = DosUpper(wanted);
    const NamedEntry* settled = SettledDosName(host, resolved.info, upper);
    const DirectoryTable* table = settled != nullptr ? nullptr : Table(host);
    if (settled == nullptr && table == nullptr) return kDosPathNotFound;

    // A DOS name first, then the host's own (long) name in any case, then the
    // name cut to 8.3 as DOS itself would read it.
    auto lookup = [](const std::unordered_map<std::string, size_t>& names,
                     const std::string& name) -> std::optional<size_t> {
      const auto it = names.find(name);
      if (it == names.end()) return std::nullopt;
      return it->second;
    };
    std::optional<size_t> found;
    if (table != nullptr) {
      // "LONGNAME1.TEXT" is read as "LONGNAME.TEX". The result is empty when the text holds a
      // character no short name may have, such as a wildcard, and then this lookup is left out.
      const std::string truncated = DosUpper(TruncateToShortName(wanted));
      found = lookup(table->by_dos_name, upper);
      if (!found) found = lookup(table->by_upper_host_name, upper);
      if (!found && !truncated.empty()) found = lookup(table->by_dos_name, truncated);
    }
    if (settled == nullptr && !found) {
      if (!last) return kDosPathNotFound;
      if (!allow_new_last) return kDosFileNotFound;
      // The host file is to get the cut name in the caller's case, DOS sees it in capitals:
      // "Report.text" becomes "Report.tex" on the host and "REPORT.TEX" for DOS.
      const std::string new_name = TruncateToShortName(wanted);
      if (new_name.empty()) return kDosPathNotFound;
      resolved.host_parent = host;
      resolved.host_path = JoinHost(host, new_name);
      resolved.dos_components.push_back(DosUpper(new_name));
      resolved.host_components.push_back(new_name);
      resolved.exists = false;
      resolved.is_directory = false;
      // Up to here info held the stat of the parent folder, which must not pass for that of the
      // new file.
      resolved.info = {};
      return kDosOk;
    }
    // Points into a cache, so it is used up within this round, before the next call to Table can
    // replace anything.
    const NamedEntry& entry = settled != nullptr ? *settled : table->entries[*found];
    resolved.host_parent = host;
    host = JoinHost(host, entry.host_name);
    resolved.dos_components.push_back(entry.dos_name);
    resolved.host_components.push_back(entry.host_name);
    // This stat also serves the next round, where resolved.info is the stamp that settled names of
    // this folder are checked against.
    if (!InsideDrive(parts.drive, host) || stat(host.c_str(), &resolved.info) != 0) {
      // A dangling link, or one leading off the drive: nothing DOS could open.
      if (!last) return kDosPathNotFound;
      return kDosFileNotFound;
    }
    resolved.is_directory = S_ISDIR(resolved.info.st_mode);
    if (!last && !resolved.is_directory) return kDosPathNotFound;
  }
  resolved.host_path = host;
  return kDosOk;
}

uint16_t DosServices::ResolvePath(std::string_view path, bool allow_new_last,
                                  ResolvedPath& resolved) {
  DosPathParts parts;
  // Refused here because ParsePath would take an empty path for the current directory.
  if (path.empty()) return kDosPathNotFound;
  if (const uint16_t error = ParsePath(path, parts)) return error;
  return Resolve(parts, allow_new_last, resolved);
}

// Looks only at the last component; Resolve calls it for every step of the way, so links higher up
// have been checked by then. A path that is not there counts as inside, and the caller's own stat
// reports it missing. A link that cannot be resolved counts as outside.
bool DosServices::InsideDrive(uint8_t drive, const std::string& host_path) const {
  struct stat link {};
  if (lstat(host_path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  char target[PATH_MAX];
  if (realpath(host_path.c_str(), target) == nullptr) return false;
  return IsWithin(drive_roots_[drive], target);
}

// A host short name keeps its capitals unless another name of its folder in
// the same capitals wins them (one already in capitals, or one before it in
// byte order); then, or while the folder has a table, the table decides.
// Paths through large folders (/usr/bin, /tmp) are turned into DOS paths at
// every start, so the question is settled without naming the folder's
// contents where it can be: the only names that can win are the case
// variants of this one, and a name of few letters has few of them to look
// up. A longer name takes one pass over the folder.
std::optional<std::string> DosServices::WinningShortName(const std::string& host_folder,
                                                         const std::string& name) {
  // Even an outdated table counts here: the caller then turns to Table, which refreshes it and
  // knows the aliases already given.
  if (!IsShortName(name) || tables_.contains(host_folder)) return std::nullopt;
  struct stat info {};
  // Taken before any name is looked up, so a change during the lookups makes the stamp outdated
  // instead of hiding it.
  if (stat(host_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  if (const SettledNames* settled = SettledIn(host_folder, info)) {
    for (const NamedEntry& entry : settled->entries) {
      if (entry.host_name == name) return entry.dos_name;
    }
  }
  const std::string upper = DosUpper(name);
  // Three outcomes: true leaves the name to the table, false settles it in capitals, and no value
  // means a pass over the folder has to tell.
  if (const std::optional<bool> beaten = BeatenByCaseVariant(host_folder, name, upper)) {
    if (*beaten) return std::nullopt;
    Settle(host_folder, info, name, upper);
    return upper;
  }
  DIR* folder = opendir(host_folder.c_str());
  if (folder == nullptr) return std::nullopt;
  bool present = false;
  bool beaten = false;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view other = entry->d_name;
    if (other == name) {
      present = true;
      continue;
    }
    // The cheap tests come first, as a folder may hold thousands of names. A name in capitals
    // cannot be beaten, but the pass still has to show that it is present.
    if (other.size() != name.size() || name == upper || !IsShortName(other)) continue;
    // "Readme.txt" loses to "README.TXT", and also to "REadme.txt", since 'E' comes before 'e' in
    // byte order; "readme.txt" comes later and does not beat it.
    if ((other == upper || other < name) && DosUpper(other) == upper) {
      beaten = true;
      break;
    }
  }
  closedir(folder);
  if (!present || beaten) return std::nullopt;
  Settle(host_folder, info, name, upper);
  return upper;
}

// Info must be a fresh stat of this folder. After any change the whole list goes, since a new file
// may be a case variant that takes the capitals from a settled name.
SettledNames* DosServices::SettledIn(const std::string& host_folder, const struct stat& info) {
  const auto found = settled_.find(host_folder);
  if (found == settled_.end()) return nullptr;
  if (SameTime(found->second.modified, info.st_mtim) && found->second.size_bytes == info.st_size) {
    return &found->second;
  }
  settled_.erase(found);
  return nullptr;
}

// Expects the DOS name in capitals. The pointer lasts only until the next Settle in this folder,
// which may move the entries.
const NamedEntry* DosServices::SettledDosName(const std::string& host_folder,
                                              const struct stat& info,
                                              const std::string& dos_name) {
  const SettledNames* settled = SettledIn(host_folder, info);
  if (settled == nullptr) return nullptr;
  for (const NamedEntry& entry : settled->entries) {
    if (entry.dos_name == dos_name) return &entry;
  }
  return nullptr;
}

// Callers pass the stat they took before their lookups. Duplicates need no check here:
// WinningShortName returns a name already settled before it gets this far.
void DosServices::Settle(const std::string& host_folder, const struct stat& info,
                         const std::string& name, const std::string& dos_name) {
  SettledNames* settled = SettledIn(host_folder, info);
  if (settled == nullptr) {
    settled = &settled_[host_folder];
    settled->modified = info.st_mtim;
    settled->size_bytes = info.st_size;
  }
  settled->entries.push_back({name, dos_name});
}

// Whether the name loses its capitals, looked up name by name: true when a
// case variant that wins them exists or the name itself is not there, false
// when it keeps them; nothing when the lookups cannot tell (too many letters,
// or a file system that finds a name in any case, where the variants are the
// name itself).
std::optional<bool> DosServices::BeatenByCaseVariant(const std::string& host_folder,
                                                     const std::string& name,
                                                     const std::string& upper) {
  constexpr size_t kMostLetters = 5;  // up to 31 lookups
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i) {
    // Digits and punctuation have no case and add no variants. The positions fit both strings
    // because DosUpper keeps the length.
    if (upper[i] >= 'A' && upper[i] <= 'Z') letters.push_back(i);
  }
  if (letters.size() > kMostLetters) return std::nullopt;
  const std::string prefix = host_folder == "/" ? "/" : host_folder + "/";
  struct stat own {};
  if (lstat((prefix + name).c_str(), &own) != 0) return true;
  std::string lower = upper;
  for (const size_t at : letters) lower[at] = static_cast<char>(upper[at] - 'A' + 'a');
  // Present, and as another entry than the name's own (a file system that
  // finds names in any case shows the name itself under every variant).
  enum class Found { kNo, kOther, kItself };
  const auto look_up = [&](const std::string& variant) {
    struct stat other {};
    if (lstat((prefix + variant).c_str(), &other) != 0) return Found::kNo;
    // Device and inode together identify a file. Two hard links to one file also look like the
    // name itself here; that ends in "cannot tell" and leaves the decision to the pass over the
    // folder.
    return other.st_dev == own.st_dev && other.st_ino == own.st_ino ? Found::kItself
                                                                    : Found::kOther;
  };
  if (name == upper) {
    // No name beats one in capitals; the lower-case one shows a folding file system.
    if (lower != name && look_up(lower) == Found::kItself) return std::nullopt;
    return false;
  }
  // Each bit of cases picks the case of one letter: 0 is all lower case, all bits set is all
  // capitals. For "Ab" the variants are "ab", "Ab", "aB" and "AB"; the first and third come later
  // in byte order and the second is the name itself, so only "AB" is looked up.
  for (uint32_t cases = 0; cases < (1u << letters.size()); ++cases) {
    std::string variant = lower;
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      if ((cases >> bit) & 1) variant[letters[bit]] = upper[letters[bit]];
    }
    if (variant == name || !(variant == upper || variant < name)) continue;
    const Found found = look_up(variant);
    if (found == Found::kItself) return std::nullopt;
    if (found == Found::kOther) return true;
  }
  return false;
}

// The path must exist, since realpath has to resolve it; links are followed, so the result names
// the target's own place. Nothing comes back when no drive can name it.
std::optional<DosPathParts> DosServices::HostToDosParts(const std::string& host_path) {
  char buffer[PATH_MAX];
  if (realpath(host_path.c_str(), buffer) == nullptr) return std::nullopt;
  const std::string real = buffer;

  // C: first, then the other letters in order.
  std::vector<uint8_t> order{2};
  for (uint8_t drive = 0; drive < kDosDriveCount; ++drive) {
    if (drive != 2) order.push_back(drive);
  }
  // With C: at its default "/", every host path lies within it, so another drive gets its turn
  // only when naming on C: fails.
  for (const uint8_t drive : order) {
    const std::string& root = drive_roots_[drive];
    if (root.empty()) continue;
    if (!IsWithin(root, real)) continue;
    // The root "/" already ends in the separator; other roots have one after them. With root
    // "/srv/dos" (8 characters), "/srv/dos/Games/a.txt" is cut at 9 and leaves "Games/a.txt".
    const std::string rest = real == root ? "" : real.substr(root == "/" ? 1 : root.size() + 1);
    DosPathParts parts;
    parts.drive = drive;
    std::string folder = root;
    bool found_all = true;
    size_t start = 0;
    while (!rest.empty() && start <= rest.size()) {
      size_t end = rest.find('/', start);
      if (end == std::string::npos) end = rest.size();
      const std::string name = rest.substr(start, end - start);
      start = end + 1;
      if (name.empty()) continue;
      // Tried first because it can spare reading the folder; long names, and short ones that lose
      // their capitals, go on to the table.
      if (std::optional<std::string> short_name = WinningShortName(folder, name)) {
        parts.components.push_back(std::move(*short_name));
        folder = JoinHost(folder, name);
        continue;
      }
      const DirectoryTable* table = Table(folder);
      const auto it =
          table == nullptr ? std::nullopt : std::optional(table->by_host_name.find(name));
      // The missing table is tested first, as there is then no iterator to look at. A name can
      // also be absent because it was removed after realpath; this drive is then given up and the
      // next one tried.
      if (!it || *it == table->by_host_name.end()) {
        found_all = false;
        break;
      }
      parts.components.push_back(table->entries[(*it)->second].dos_name);
      folder = JoinHost(folder, name);
    }
    if (found_all) return parts;
  }
  return std::nullopt;
}

std::optional<std::string> DosServices::HostToDosPath(const std::string& host_path) {
  const std::optional<DosPathParts> parts = HostToDosParts(host_path);
  if (!parts) return std::nullopt;
  return FormatDosPath(parts->drive, parts->components);
}

// --- handles and searches -----------------------------------------------------------

uint16_t DosServices::AddFile(int descriptor, uint8_t access, uint16_t& handle) {
  // The lowest free handle is given out, as DOS does.
  for (uint16_t candidate = kFirstFileHandle; candidate < kHandleCount; ++candidate) {
    if (files_[candidate].descriptor < 0) {
      files_[candidate] = {descriptor, access};
      handle = candidate;
      return kDosOk;
    }
  }
  // The descriptor is not closed here: with no slot taken it still belongs to the caller, and
  // handle is left as it was.
  return kDosTooManyOpenFiles;
}

// Null for the standard handles 0 to 4, for numbers out of range and for slots not in use, so one
// null check covers a bad handle.
DosServices::OpenFile* DosServices::File(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount || files_[handle].descriptor < 0)
    return nullptr;
  return &files_[handle];
}

// Only empties the slot and does not close the descriptor. The caller has to close it, because the
// destructor no longer sees it.
void DosServices::RemoveFile(uint16_t handle) {
  if (handle < kHandleCount) files_[handle] = {};
}

uint32_t DosServices::AddSearch(std::vector<DosFindData> results) {
  // DOS never closes a search; the oldest give way when too many are open.
  if (searches_.size() >= kMaxSearches) searches_.pop_back();
  const uint32_t id = next_search_id_++;
  // When the counter wraps it skips 0, so 0 is never the id of a search.
  if (next_search_id_ == 0) next_search_id_ = 1;
  searches_.emplace_front(id, std::move(results));
  return id;
}

// The pointer stays good while other searches are added, as list nodes do not move, but ends with
// EndSearch or when newer searches push this one out.
std::vector<DosFindData>* DosServices::Search(uint32_t id) {
  for (auto& [search_id, results] : searches_) {
    if (search_id == id) return &results;
  }
  return nullptr;
}

void DosServices::EndSearch(uint32_t id) {
  searches_.remove_if([id](const auto& search) { return search.first == id; });
}

// --- program and environment -------------------------------------------------------------

const std::string& DosServices::program_path() {
  if (!program_path_) SetUpProgramPath();
  return *program_path_;
}

void DosServices::SetUpProgramPath() {
  std::string host = settings_.program_path;
  if (host.empty()) {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the length it returns marks the end. On failure host
    // stays empty and the fallbacks below apply.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) host.assign(buffer, static_cast<size_t>(length));
  }
  if (const std::optional<std::string> dos = HostToDosPath(host)) {
    program_path_ = *dos;
    return;
  }
  // A program file that is not there (yet) still lies in its folder; off
  // every drive, the root of C: stands in for the folder.
  const size_t slash = host.rfind('/');
  // For "/opt/app/newtool.exe" with only the folder present, the name becomes "NEWTOOL.EXE" and is
  // put behind the DOS path of "/opt/app".
  const std::string name =
      DosUpper(TruncateToShortName(host.substr(slash == std::string::npos ? 0 : slash + 1)));
  std::optional<std::string> folder = slash == std::string::npos
                                          ? std::nullopt
                                          : HostToDosPath(slash == 0 ? "/" : host.substr(0, slash));
  std::string path = folder.value_or("C:\\");
  // A root such as "C:\" brings its own backslash; a deeper folder does not.
  if (path.back() != '\\') path += '\\';
  program_path_ = path + (name.empty() ? std::string("ORBANDEL.EXE") : name);
}

// Later steps override earlier ones: the host's variables, then ULTRASND if still unset, then
// COMSPEC and TEMP, and last the settings, which win over all of them.
void DosServices::SetUpEnvironment() {
  // The '=' must follow directly, so that asking for "TEMP" does not find "TEMPDIR=...".
  auto has = [&](std::string_view name) {
    return std::any_of(environment_.begin(), environment_.end(), [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
  };
  // Removes the old entry before adding the new one, so a name stands in the list only once.
  auto set = [&](const std::string& name, const std::string& value) {
    environment_.erase(
        std::remove_if(environment_.begin(), environment_.end(),
                       [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; }),
        environment_.end());
    environment_.push_back(name + "=" + value);
  };

  // Names in capitals as COMMAND.COM keeps them; the machine's own settings stay out.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string_view::npos) continue;
    const std::string name = DosUpper(text.substr(0, equals));
    // Host names differing only in case meet in capitals; the first in the host's order stays and
    // later ones are dropped.
    if (name.rfind("ORBANDEL_MACHINE_", 0) == 0 || has(name)) continue;
    environment_.push_back(name + "=" + std::string(text.substr(equals + 1)));
  }

  // The card's set-up program leaves ULTRASND behind; a value of the user's own wins.
  if (settings_.card_installed && !has("ULTRASND")) {
    char text[64];
    // The DMA channel fills both the playback and the recording field. Port 0x220, DMA 1, IRQ 11
    // and MIDI IRQ 5 give "220,1,1,11,5", with only the port in hexadecimal.
    std::snprintf(text, sizeof text, "%X,%u,%u,%u,%u", settings_.card_port, settings_.card_dma,
                  settings_.card_dma, settings_.card_irq, settings_.card_midi_irq);
    set("ULTRASND", text);
  }

  // COMSPEC and TEMP name host files as DOS paths, found when first asked
  // for (SettleHostPaths); until then each is its name with an empty value,
  // which no other entry can be: an empty setting removes its name.
  const char* shell = std::getenv("SHELL");
  // Copied now, as a pointer from getenv may not survive later changes to the host's environment.
  shell_host_path_ = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  set("COMSPEC", "");
  const char* temp = std::getenv("TMPDIR");
  if (temp == nullptr || *temp == '\0') temp = std::getenv("TEMP");
  temp_host_path_ = temp != nullptr && *temp != '\0' ? temp : "/tmp";
  set("TEMP", "");
  host_paths_pending_ = true;

  // A COMSPEC or TEMP given here has a value, so SettleHostPaths, which looks for the bare
  // "NAME=", leaves it alone.
  for (const auto& [name, value] : settings_.environment) {
    const std::string dos_name = DosUpper(name);
    if (value.empty()) {
      std::erase_if(environment_,
                    [&](const std::string& entry) { return entry.rfind(dos_name + "=", 0) == 0; });
    } else {
      set(dos_name, value);
    }
  }
}

const std::vector<std::string>& DosServices::environment() {
  SettleHostPaths();
  return environment_;
}

std::optional<std::string> DosServices::EnvironmentValue(std::string_view name) {
  const std::string wanted = DosUpper(name) + "=";
  // Only these two names can still be waiting for their host path; asking for another one costs no
  // lookups on the host.
  if (wanted == "COMSPEC=" || wanted == "TEMP=") SettleHostPaths();
  for (const std::string& entry : environment_) {
    if (entry.compare(0, wanted.size(), wanted) == 0) return entry.substr(wanted.size());
  }
  return std::nullopt;
}

// Completes the two waiting entries in place, so their order in the list stays. An entry that the
// settings replaced or removed no longer matches and is passed over.
void DosServices::SettleHostPaths() {
  if (!host_paths_pending_) return;
  host_paths_pending_ = false;
  for (std::string& entry : environment_) {
    if (entry == "COMSPEC=") {
      // Tries the user's shell, then /bin/sh, and settles for a fixed name when neither lies on a
      // drive.
      std::optional<std::string> comspec = HostToDosPath(shell_host_path_);
      if (!comspec) comspec = HostToDosPath("/bin/sh");
      entry += comspec.value_or("C:\\COMMAND.COM");
    } else if (entry == "TEMP=") {
      // A host folder off every drive falls back to the root of C:.
      std::optional<std::string> temp = HostToDosPath(temp_host_path_);
      if (!temp) temp = HostToDosPath("/tmp");
      entry += temp.value_or("C:\\");
    }
  }
}

// Without a machine there is nothing to give way to, as when a DosServices is made on its own.
void DosYield() {
  if (Machine::Exists()) YieldPoint();
}

// --- host facts ----------------------------------------------------------------------------

bool HostWritable(const struct stat& info) {
  // As in POSIX, the first class that fits decides alone: with mode 0464 the owner may not write,
  // though the group may. The owner test comes before the superuser's, so root's own files go by
  // the owner bit.
  const uid_t user = geteuid();
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) != 0;
  // The superuser could write anything; DOS goes by the bits, so any write bit counts.
  if (user == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (info.st_gid == getegid()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

// Folders get neither the archive nor the read-only bit. A file ".profile" with mode 0444 comes
// out as archive, read-only and hidden; "." and ".." are not hidden despite their dot.
uint8_t DosAttributesOf(const std::string& host_name, const struct stat& info) {
  uint8_t attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kDosAttrDirectory;
  } else {
    attributes |= kDosAttrArchive;
    if (!HostWritable(info)) attributes |= kDosAttrReadOnly;
  }
  if (!host_name.empty() && host_name.front() == '.' && host_name != "." && host_name != "..") {
    attributes |= kDosAttrHidden;
  }
  return attributes;
}

// The date holds years since 1980, month and day in 7, 4 and 5 bits; the time holds hour, minute
// and two-second steps in 5, 6 and 5. In local time, 1995-06-15 13:45:30 gives 0x1ECF and 0x6DAF.
void PackDosDateTime(time_t when, uint16_t& date, uint16_t& time) {
  struct tm local {};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    date = (1 << 5) | 1;  // 1980-01-01, the first day DOS can date
    time = 0;
    return;
  }
  // 2107 is 1980 + 127, the most that 7 bits hold. A later year is held there while month, day and
  // time stay as they are.
  if (year > 2107) year = 2107;
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

}  // namespace pc
