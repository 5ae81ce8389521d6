// Interrupt 21h file functions: handles, attributes, directories, find
// first/next and the current directory of each drive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/cpu.h"

using pc::DosServices;
using pc::ResolvedPath;

namespace {

// `missing` lets the caller say what ENOENT means. When an existing file is opened, the file
// itself is absent; when a file or folder is being made, only a folder on the way to it can be, so
// those callers pass kDosPathNotFound. Errors without a case of their own fall through to access
// denied.
uint16_t ErrorFromErrno(int error, uint16_t missing = kDosFileNotFound) {
  switch (error) {
    case ENOENT: return missing;
    case ENOTDIR: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EBADF: return kDosInvalidHandle;
    case EEXIST: return kDosAccessDenied;
    default: return kDosAccessDenied;
  }
}

// A folder DOS may add names to: its host permission bits must allow writing.
uint16_t CheckFolderWritable(const std::string& host_folder) {
  struct stat info {};
  if (stat(host_folder.c_str(), &info) != 0) return kDosPathNotFound;
  return pc::HostWritable(info) ? kDosOk : kDosAccessDenied;
}

DosFindData FoundEntry(const std::string& dos_name, const std::string& host_name,
                       const struct stat& info) {
  DosFindData data;
  data.name = dos_name;
  data.attributes = pc::DosAttributesOf(host_name, info);
  // The size field holds 32 bits, so larger files are pinned to the maximum. A 5 GiB file reports
  // 4294967295; a plain cast would wrap it to 1073741824.
  data.size =
      S_ISDIR(info.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
  pc::PackDosDateTime(info.st_mtime, data.date, data.time);
  return data;
}

// Opens a host file that DOS can use as a file. FIFOs, sockets and devices
// are refused: a read or even the open itself could wait forever. The open
// does not wait, and the type is checked on what was really opened.
uint16_t OpenRegularFile(const std::string& host_path, int flags, mode_t create_mode,
                         int& descriptor) {
  // O_NOCTTY keeps a terminal found at the path from becoming the controlling terminal, and
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  descriptor = open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create_mode);
  // With O_CREAT a missing file would simply have been made, so ENOENT then points at the folder.
  if (descriptor < 0)
    return ErrorFromErrno(errno, (flags & O_CREAT) != 0 ? kDosPathNotFound : kDosFileNotFound);
  struct stat info {};
  // The last test also does work: it clears O_NONBLOCK, so later reads and writes on the regular
  // file run in the ordinary blocking mode. On failure the descriptor is closed here and set to
  // -1, leaving the caller nothing to release.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    descriptor = -1;
    return kDosAccessDenied;
  }
  return kDosOk;
}

// Hidden, system and directory entries show only when the search asks for them.
bool PassesFilter(uint8_t entry_attributes, uint8_t search_attributes) {
  constexpr uint8_t kSpecial = kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory;
  // What remains are the special bits the entry has and the search did not ask for. A hidden
  // directory searched for with only the directory bit still has its hidden bit left, so it is
  // dropped. Read-only and archive bits play no part.
  return (entry_attributes & kSpecial & ~search_attributes) == 0;
}

}  // namespace

uint16_t DosOpen(std::string_view path, uint8_t mode, uint16_t& handle) {
  pc::DosYield();
  handle = 0;
  // Only the low three bits choose the access; the higher bits of the mode byte are ignored. Mode
  // 0x42 therefore gives access 2.
  const uint8_t access = mode & 0x07;
  if (access > kDosReadWrite) return kDosInvalidAccess;
  DosServices& dos = DosServices::Current();
  ResolvedPath resolved;
  if (const uint16_t error = dos.ResolvePath(path, false, resolved)) return error;
  if (resolved.is_directory) return kDosAccessDenied;
  // This test uses the information gathered while resolving the path. OpenRegularFile repeats it
  // on the open descriptor, because the host file can be replaced between the two steps.
  if (!S_ISREG(resolved.info.st_mode)) return kDosAccessDenied;
  if (access != kDosReadOnly && !pc::HostWritable(resolved.info)) return kDosAccessDenied;
  const int flags = access == kDosReadOnly ? O_RDONLY : access == kDosWriteOnly ? O_WRONLY : O_RDWR;
  int descriptor = -1;
  if (const uint16_t error = OpenRegularFile(resolved.host_path, flags, 0, descriptor))
    return error;
  const uint16_t error = dos.AddFile(descriptor, access, handle);
  // Once AddFile succeeds, the descriptor belongs to the handle table and DosClose releases it. If
  // no handle could be given, nothing else refers to the descriptor, so it must be closed here.
  if (error != kDosOk) close(descriptor);
  return error;
}

uint16_t DosCreate(std::string_view path, uint8_t attributes, uint16_t& handle) {
  pc::DosYield();
  handle = 0;
  if ((attributes & (kDosAttrVolume | kDosAttrDirectory)) != 0) return kDosAccessDenied;
  DosServices& dos = DosServices::Current();
  ResolvedPath resolved;
  if (const uint16_t error = dos.ResolvePath(path, true, resolved)) return error;
  // An empty component list is the root of a drive, which has no name to create.
  if (resolved.dos_components.empty() || resolved.is_directory) return kDosAccessDenied;
  // An existing file is emptied in place and needs to be writable itself. The folder's permission
  // matters only in the other branch, where a new name is added to it.
  if (resolved.exists) {
    if (!S_ISREG(resolved.info.st_mode) || !pc::HostWritable(resolved.info))
      return kDosAccessDenied;
  } else if (const uint16_t error = CheckFolderWritable(resolved.host_parent)) {
    return error;
  }
  int descriptor = -1;
  // O_TRUNC is left out on purpose of order: the contents are cut by the ftruncate below, after
  // OpenRegularFile has confirmed that a regular file was opened. The mode 0666 is narrowed by the
  // process umask.
  if (const uint16_t error =
          OpenRegularFile(resolved.host_path, O_RDWR | O_CREAT, 0666, descriptor))
    return error;
  // The open may have added a name, so the folder's name table must be dropped before anything
  // below can return. Otherwise a failed truncation could leave a new file that the table does not
  // list.
  dos.ForgetTable(resolved.host_parent);
  if (ftruncate(descriptor, 0) != 0) {
    close(descriptor);
    return kDosAccessDenied;
  }
  // The handle stays writable; only later opens see the read-only bit.
  if ((attributes & kDosAttrReadOnly) != 0) {
    struct stat info {};
    // Changing permission bits does not affect descriptors already open, which is why the caller
    // can still fill a file it created as read-only.
    if (fstat(descriptor, &info) == 0)
      fchmod(descriptor, info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  const uint16_t error = dos.AddFile(descriptor, kDosReadWrite, handle);
  if (error != kDosOk) close(descriptor);
  return error;
}

uint16_t DosClose(uint16_t handle) {
  pc::DosYield();
  if (handle < DosServices::kFirstFileHandle) return kDosOk;  // the standard devices stay open
  DosServices& dos = DosServices::Current();
  DosServices::OpenFile* file = dos.File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  // `file` points to the table's entry, so its descriptor has to be used before RemoveFile takes
  // that entry away.
  close(file->descriptor);
  dos.RemoveFile(handle);
  return kDosOk;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint32_t count, uint32_t& bytes_read) {
  pc::DosYield();
  bytes_read = 0;
  // Standard handles up to stderr succeed with zero bytes, which a caller sees as end of file. The
  // remaining device handles are refused.
  if (handle < DosServices::kFirstFileHandle)
    return handle <= kDosStderr ? kDosOk : kDosInvalidHandle;
  DosServices::OpenFile* file = DosServices::Current().File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (file->access == kDosWriteOnly) return kDosAccessDenied;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // The host may return less than was asked for, so reading goes on until the count is met or the
  // file ends. A short count with kDosOk therefore normally means end of file.
  while (bytes_read < count) {
    const ssize_t got = read(file->descriptor, bytes + bytes_read, count - bytes_read);
    if (got < 0 && errno == EINTR) continue;
    // If some bytes arrived before the error, they are reported as a successful short read, so the
    // caller does not lose data that has already moved the file pointer.
    if (got < 0) return bytes_read > 0 ? kDosOk : kDosAccessDenied;
    if (got == 0) break;
    bytes_read += static_cast<uint32_t>(got);
  }
  return kDosOk;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint32_t count, uint32_t& bytes_written) {
  pc::DosYield();
  bytes_written = 0;
  if (handle == kDosStdout || handle == kDosStderr) {
    ConsoleWrite(std::string_view(static_cast<const char*>(buffer), count));
    bytes_written = count;
    return kDosOk;
  }
  if (handle < DosServices::kFirstFileHandle) {
    if (handle == kDosStdin) return kDosAccessDenied;
    bytes_written = count;  // AUX and PRN take everything and go nowhere
    return kDosOk;
  }
  DosServices::OpenFile* file = DosServices::Current().File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (file->access == kDosReadOnly) return kDosAccessDenied;
  // Writing nothing sets the end of the file at the file pointer, as DOS does.
  if (count == 0) {
    // With the pointer at 100 in a 500-byte file, this cuts the file to 100 bytes. With the
    // pointer past the end, ftruncate extends the file to that position with zeros.
    const off_t position = lseek(file->descriptor, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->descriptor, position) != 0) return kDosAccessDenied;
    return kDosOk;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (bytes_written < count) {
    const ssize_t put = write(file->descriptor, bytes + bytes_written, count - bytes_written);
    if (put < 0 && errno == EINTR) continue;
    // Any error other than an interrupted call also ends the loop, and the function still returns
    // kDosOk. Callers must compare bytes_written with count to learn whether everything was
    // stored.
    if (put <= 0) break;  // a full disk: DOS reports the short count
    bytes_written += static_cast<uint32_t>(put);
  }
  return kDosOk;
}

uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& new_position) {
  pc::DosYield();
  new_position = 0;
  if (origin > kDosSeekEnd) return kDosInvalidFunction;
  // Device handles have no position: the first five accept a seek and report position 0.
  if (handle < DosServices::kFirstFileHandle) return handle <= 4 ? kDosOk : kDosInvalidHandle;
  DosServices::OpenFile* file = DosServices::Current().File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  const int whence = origin == kDosSeekStart     ? SEEK_SET
                     : origin == kDosSeekCurrent ? SEEK_CUR
                                                 : SEEK_END;
  // The move is turned into an absolute target first, so its range can be checked before the final
  // lseek. In a 1000-byte file, offset -1 from the end gives 999, while -1001 gives -1 and is
  // refused.
  const off_t base = whence == SEEK_SET ? 0 : lseek(file->descriptor, 0, whence);
  const off_t target = base + offset;
  // The upper limit exists because new_position has 32 bits; a larger target could not be reported
  // back.
  if (base < 0 || target < 0 || target > static_cast<off_t>(UINT32_MAX)) return kDosSeekError;
  if (lseek(file->descriptor, target, SEEK_SET) < 0) return kDosSeekError;
  new_position = static_cast<uint32_t>(target);
  return kDosOk;
}

uint16_t DosFileSize(uint16_t handle, uint32_t& size) {
  pc::DosYield();
  size = 0;
  DosServices::OpenFile* file = DosServices::Current().File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  struct stat info {};
  // Asking the host for the size leaves the file pointer where it is, which measuring by a seek to
  // the end would not.
  if (fstat(file->descriptor, &info) != 0) return kDosAccessDenied;
  size = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
  return kDosOk;
}

uint16_t DosGetFileDateTime(uint16_t handle, uint16_t& date, uint16_t& time) {
  pc::DosYield();
  date = 0;
  time = 0;
  DosServices::OpenFile* file = DosServices::Current().File(handle);
  if (file == nullptr) return kDosInvalidHandle;
  struct stat info {};
  if (fstat(file->descriptor, &info) != 0) return kDosAccessDenied;
  pc::PackDosDateTime(info.st_mtime, date, time);
  return kDosOk;
}

uint16_t DosGetAttributes(std::string_view path, uint8_t& attributes) {
  pc::DosYield();
  attributes = 0;
  ResolvedPath resolved;
  if (const uint16_t error = DosServices::Current().ResolvePath(path, false, resolved))
    return error;
  // The root of a drive has no host components, and calling back() on an empty vector is
  // undefined, so an empty name stands in for it.
  attributes = pc::DosAttributesOf(
      resolved.host_components.empty() ? "" : resolved.host_components.back(), resolved.info);
  return kDosOk;
}

uint16_t DosSetAttributes(std::string_view path, uint8_t attributes) {
  pc::DosYield();
  if ((attributes & (kDosAttrVolume | kDosAttrDirectory)) != 0) return kDosAccessDenied;
  ResolvedPath resolved;
  if (const uint16_t error = DosServices::Current().ResolvePath(path, false, resolved))
    return error;
  if (resolved.is_directory) return kDosOk;  // DOS keeps a folder's bits; ours come from the host
  // Only the read-only bit has a host meaning: the write permission bits.
  mode_t mode = resolved.info.st_mode & 07777;
  // Setting the bit removes write permission for everyone; clearing it gives write permission back
  // to the owner alone, and only if the file was not writable. Mode 0666 thus becomes 0444 and
  // then 0644. Hidden, system and archive bits are accepted without effect.
  if ((attributes & kDosAttrReadOnly) != 0) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (!pc::HostWritable(resolved.info)) {
    mode |= S_IWUSR;
  }
  if (chmod(resolved.host_path.c_str(), mode) != 0) return kDosAccessDenied;
  return kDosOk;
}

uint16_t DosDelete(std::string_view path) {
  pc::DosYield();
  if (pc::HasWildcards(path)) return kDosFileNotFound;
  DosServices& dos = DosServices::Current();
  ResolvedPath resolved;
  if (const uint16_t error = dos.ResolvePath(path, false, resolved)) return error;
  if (resolved.is_directory || resolved.dos_components.empty()) return kDosAccessDenied;
  // On the host, unlink looks at the folder's permissions and not at the file's, so without this
  // test a read-only file could be deleted.
  if (!pc::HostWritable(resolved.info)) return kDosAccessDenied;
  if (const uint16_t error = CheckFolderWritable(resolved.host_parent)) return error;
  if (unlink(resolved.host_path.c_str()) != 0) return ErrorFromErrno(errno);
  // Until the table is dropped, searches in this folder could still work from a list holding the
  // deleted name.
  dos.ForgetTable(resolved.host_parent);
  return kDosOk;
}

uint16_t DosMakeDirectory(std::string_view path) {
  pc::DosYield();
  DosServices& dos = DosServices::Current();
  ResolvedPath resolved;
  if (const uint16_t error = dos.ResolvePath(path, true, resolved)) return error;
  // A file of the same name blocks the new folder just as an existing folder does. Should the name
  // appear only after this test, mkdir fails with EEXIST, which gives the same DOS error.
  if (resolved.exists) return kDosAccessDenied;
  if (const uint16_t error = CheckFolderWritable(resolved.host_parent)) return error;
  if (mkdir(resolved.host_path.c_str(), 0777) != 0) return ErrorFromErrno(errno, kDosPathNotFound);
  dos.ForgetTable(resolved.host_parent);
  return kDosOk;
}

// --- find first / next ----------------------------------------------------------

uint16_t DosFindFirst(std::string_view pattern, uint8_t attributes, DosFindData& found) {
  // The whole result list is built here and stored under a search id; DosFindNext then hands out
  // one entry at a time. Files created or deleted after this point do not change a running search.
  pc::DosYield();
  found = {};
  DosServices& dos = DosServices::Current();
  // The text after the last separator (or the drive) is the name pattern;
  // the rest names the folder to search.
  size_t name_start = pattern.find_last_of("\\/");
  // "C:\GAMES\*.SAV" splits into the folder "C:\GAMES\" and the pattern "*.SAV". Without a
  // separator the colon is the border, so "C:*.TXT" gives "C:" and "*.TXT".
  if (name_start == std::string_view::npos) name_start = pattern.find(':');
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  const std::string name_pattern = pc::DosUpper(pattern.substr(name_start));
  // A path that ends in a separator names no entry to look for.
  if (name_pattern.empty()) return kDosNoMoreFiles;
  pc::DosPathParts parts;
  if (const uint16_t error = dos.ParsePath(pattern.substr(0, name_start), parts)) return error;
  // Wildcards are allowed in the last part alone; the folder must be spelled out.
  for (const std::string& component : parts.components) {
    if (pc::HasWildcards(component)) return kDosPathNotFound;
  }
  // Only the volume label asked for: there is none.
  if (attributes == kDosAttrVolume) return kDosNoMoreFiles;

  ResolvedPath folder;
  // Every failure to reach the folder is reported as a bad path, since "file not found" would
  // wrongly point at the pattern.
  if (dos.Resolve(parts, false, folder) != kDosOk || !folder.is_directory) return kDosPathNotFound;
  const pc::DirectoryTable* table = dos.Table(folder.host_path);
  if (table == nullptr) return kDosPathNotFound;

  std::vector<DosFindData> results;
  auto consider = [&](const std::string& dos_name, const std::string& host_name,
                      const std::string& host_path) {
    // The name is compared first because it needs no host call; only matching entries cost a stat.
    if (!pc::DosWildcardMatch(name_pattern, dos_name)) return;
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone fails here and stays out of the
    // results.
    if (!dos.InsideDrive(parts.drive, host_path) || stat(host_path.c_str(), &info) != 0) return;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return;  // nothing DOS could open
    DosFindData data = FoundEntry(dos_name, host_name, info);
    if (PassesFilter(data.attributes, attributes)) results.push_back(std::move(data));
  };
  // A subfolder begins with "." and "..", as DOS keeps them in every directory but the root.
  if (!parts.components.empty()) {
    consider(".", ".", folder.host_path);
    consider("..", "..", folder.host_parent);
  }
  const std::string& base = folder.host_path;
  for (const pc::NamedEntry& entry : table->entries) {
    // The host root already ends in a slash; joining it like other folders would give "//name".
    consider(entry.dos_name, entry.host_name,
             base == "/" ? "/" + entry.host_name : base + "/" + entry.host_name);
  }
  if (results.empty()) return kDosNoMoreFiles;

  // Empty results returned above, so a stored search has at least one entry and the DosFindNext
  // call below has something to deliver.
  const uint32_t id = dos.AddSearch(std::move(results));
  found.search_id = id;
  found.next_index = 0;
  return DosFindNext(found);
}

uint16_t DosFindNext(DosFindData& found) {
  pc::DosYield();
  DosServices& dos = DosServices::Current();
  std::vector<DosFindData>* results = dos.Search(found.search_id);
  if (results == nullptr || found.next_index >= results->size()) {
    // The call that runs past the last entry also releases the stored list. Repeating it finds no
    // search and gives the same answer.
    if (results != nullptr) dos.EndSearch(found.search_id);
    return kDosNoMoreFiles;
  }
  // The copy from the list overwrites all of `found`, including the id and index that lead to the
  // next entry, so both are saved first and put back. With three results, next_index reads 1, 2
  // and 3, and the fourth call ends the search.
  const uint32_t id = found.search_id;
  const uint32_t next = found.next_index + 1;
  found = (*results)[found.next_index];
  found.search_id = id;
  found.next_index = next;
  return kDosOk;
}

// --- drives and current directories ------------------------------------------------

uint8_t DosGetCurrentDrive() {
  pc::DosYield();
  return DosServices::Current().current_drive();
}

uint8_t DosSetCurrentDrive(uint8_t drive) {
  pc::DosYield();
  DosServices& dos = DosServices::Current();
  // An unknown drive is ignored without an error, and the return value does not show it; a caller
  // has to read the current drive back to find out.
  if (dos.DriveExists(drive)) dos.set_current_drive(drive);
  // As LASTDRIVE reports it: the highest letter in use, at least E:.
  uint8_t count = 5;
  for (uint8_t letter = 0; letter < pc::kDosDriveCount; ++letter) {
    // Letters count from zero, so the count is one more than the highest index: if H: (7) exists
    // the result is 8, even when letters below it are unused.
    if (dos.DriveExists(letter)) count = std::max<uint8_t>(count, letter + 1);
  }
  return count;
}

bool DosDriveExists(uint8_t drive) {
  pc::DosYield();
  return DosServices::Current().DriveExists(drive);
}

uint16_t DosGetCurrentDirectory(uint8_t drive, std::string& directory) {
  pc::DosYield();
  directory.clear();
  DosServices& dos = DosServices::Current();
  const std::optional<uint8_t> letter = dos.DriveFromNumber(drive);
  if (!letter) return kDosInvalidDrive;
  const std::vector<std::string>& components = dos.CurrentDirectory(*letter);
  // The text has neither a drive nor a leading backslash: components GAMES and SAVE give
  // "GAMES\SAVE", and the root gives an empty string.
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) directory += '\\';
    directory += components[i];
  }
  return kDosOk;
}

uint16_t DosSetCurrentDirectory(std::string_view path) {
  pc::DosYield();
  DosServices& dos = DosServices::Current();
  pc::DosPathParts parts;
  if (path.empty()) return kDosPathNotFound;
  if (const uint16_t error = dos.ParsePath(path, parts)) return error;
  ResolvedPath resolved;
  if (dos.Resolve(parts, false, resolved) != kDosOk || !resolved.is_directory)
    return kDosPathNotFound;
  // The directory is stored for the drive named in the path, which need not be the current one;
  // the current drive is not switched here.
  dos.SetCurrentDirectory(parts.drive, resolved.dos_components);
  return kDosOk;
}

uint16_t DosGetLongName(std::string_view short_path, std::string& long_path) {
  pc::DosYield();
  long_path.clear();
  ResolvedPath resolved;
  if (const uint16_t error = DosServices::Current().ResolvePath(short_path, false, resolved))
    return error;
  std::vector<std::string> long_components;
  // The resolved host names are used in place of their DOS aliases, converted to the code page
  // that DOS text uses.
  for (const std::string& host_name : resolved.host_components)
    long_components.push_back(pc::HostToCp437(host_name));
  long_path = DosServices::FormatDosPath(resolved.drive, long_components);
  return kDosOk;
}

void DosWriteText(std::string_view text) {
  uint32_t written = 0;
  DosWrite(kDosStdout, text.data(), static_cast<uint32_t>(text.size()), written);
}
