#pragma once
// MS-DOS services of the virtual PC (interrupt 21h), as thin functions with
// the DOS meaning. Paths are DOS paths (drive letters, backslashes, 8.3 upper
// case names); only the platform knows the host paths behind them. Functions
// that can fail return a DOS error code (0 = success) as DOS does in AX.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum DosError : uint16_t {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosMemoryBlocksDestroyed = 7,
  kDosInsufficientMemory = 8,
  kDosInvalidBlock = 9,
  kDosInvalidAccess = 12,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,
  kDosNoMoreFiles = 18,
  kDosSeekError = 25,
  kDosFileExists = 80,
};

// Open modes (AL of function 3Dh, access bits).
enum DosOpenMode : uint8_t { kDosReadOnly = 0, kDosWriteOnly = 1, kDosReadWrite = 2 };

// File attributes.
enum DosAttribute : uint8_t {
  kDosAttrReadOnly = 0x01,
  kDosAttrHidden = 0x02,
  kDosAttrSystem = 0x04,
  kDosAttrVolume = 0x08,
  kDosAttrDirectory = 0x10,
  kDosAttrArchive = 0x20,
};

enum DosSeekOrigin : uint8_t { kDosSeekStart = 0, kDosSeekCurrent = 1, kDosSeekEnd = 2 };

// Standard handles.
constexpr uint16_t kDosStdin = 0;
constexpr uint16_t kDosStdout = 1;
constexpr uint16_t kDosStderr = 2;

uint16_t DosOpen(std::string_view path, uint8_t mode, uint16_t& handle);
uint16_t DosCreate(std::string_view path, uint8_t attributes, uint16_t& handle);
uint16_t DosClose(uint16_t handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint32_t count, uint32_t& bytes_read);
uint16_t DosWrite(uint16_t handle, const void* buffer, uint32_t count, uint32_t& bytes_written);
uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& new_position);
uint16_t DosFileSize(uint16_t handle, uint32_t& size);
uint16_t DosGetAttributes(std::string_view path, uint8_t& attributes);
uint16_t DosSetAttributes(std::string_view path, uint8_t attributes);
uint16_t DosDelete(std::string_view path);
uint16_t DosMakeDirectory(std::string_view path);
// Date and time of an open file, DOS packed.
uint16_t DosGetFileDateTime(uint16_t handle, uint16_t& date, uint16_t& time);

// Find first / find next (functions 4Eh, 4Fh). The search state lives in the record.
struct DosFindData {
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS packed
  uint16_t date = 0;  // DOS packed
  uint32_t size = 0;
  std::string name;  // 8.3, upper case, as DOS shows it
  // Search state, private to the platform.
  uint32_t search_id = 0;
  uint32_t next_index = 0;
};
uint16_t DosFindFirst(std::string_view pattern, uint8_t attributes, DosFindData& found);
uint16_t DosFindNext(DosFindData& found);

// Drives are numbered 0 = A: ... 25 = Z:. Directories are given without the
// drive and without the leading backslash ("" is the root), as function 47h does.
uint8_t DosGetCurrentDrive();
// Returns the number of logical drives, as function 0Eh does.
uint8_t DosSetCurrentDrive(uint8_t drive);
uint16_t DosGetCurrentDirectory(uint8_t drive, std::string& directory);  // drive: 0 default, 1 = A:
uint16_t DosSetCurrentDirectory(std::string_view path);
bool DosDriveExists(uint8_t drive);
// IOCTL 4408h: removable media? (kDosInvalidDrive for absent letters)
uint16_t DosIsRemovable(uint8_t drive, bool& removable);  // drive: 0 default, 1 = A:
// IOCTL 4409h: remote (network) drive?
uint16_t DosIsRemote(uint8_t drive, bool& remote);
// IOCTL 4409h: the device attribute word of a drive (bit 12 remote, bit 15 substituted).
uint16_t DosGetDriveAttributes(uint8_t drive, uint16_t& attributes);  // drive: 0 default, 1 = A:
// IOCTL 440Dh CX=0860h (get device parameters): succeeds for a drive with a
// physical device behind it; a RAM disk has none.
uint16_t DosGetDeviceParameters(uint8_t drive);  // drive: 0 default, 1 = A:
// IOCTL 4402h/4403h (control data of a character device by handle) and
// 4404h/4405h (of a block device by drive). No installed device driver takes
// control data, so these fail with kDosInvalidFunction for every handle or
// drive that exists (kDosInvalidHandle, kDosInvalidDrive otherwise).
uint16_t DosIoctlReadHandle(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytes_read);
uint16_t DosIoctlWriteHandle(uint16_t handle, const void* buffer, uint16_t count,
                             uint16_t& bytes_written);
uint16_t DosIoctlReadDrive(uint8_t drive, void* buffer, uint16_t count, uint16_t& bytes_read);
uint16_t DosIoctlWriteDrive(uint8_t drive, const void* buffer, uint16_t count,
                            uint16_t& bytes_written);
// Function 36h.
uint16_t DosGetFreeSpace(uint8_t drive, uint64_t& free_bytes, uint64_t& total_bytes);
// Long-file-name function 7160h subfunction 2: the long path of a short one.
uint16_t DosGetLongName(std::string_view short_path, std::string& long_path);

// The environment the program was started with.
std::optional<std::string> DosGetEnvironment(std::string_view name);
std::vector<std::string> DosEnvironmentStrings();  // "NAME=value"
// The program's own path as DOS hands it (e.g. "C:\ORBANDEL\ORBANDEL.EXE").
std::string DosProgramPath();
// The command tail words after the program name.
std::vector<std::string> DosCommandLine();

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 0;  // 0 = Sunday
};
struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};
DosDate DosGetDate();
DosTime DosGetTime();

// Extended country information (function 6501h / 38h).
struct DosCountryInfo {
  uint16_t date_order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char thousands_separator = ',';
  char decimal_separator = '.';
  char date_separator = '-';
  char time_separator = ':';
  uint8_t time_format = 0;  // 0 12-hour, 1 24-hour
};
DosCountryInfo DosGetCountryInfo();

// Memory blocks in paragraphs of 16 bytes (functions 48h, 4Ah, 49h). On
// failure largest_available holds the largest block that could be had.
uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest_available);
uint16_t DosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest_available);
uint16_t DosFree(uint16_t segment);
// All free conventional memory in bytes (the sum of the free blocks), as a
// heap manager working over DOS memory sees its total free heap.
uint32_t DosTotalFreeMemory();

// Function 4Bh: runs a program (the DOS shell: COMSPEC) while this one waits.
uint16_t DosExec(std::string_view program, std::string_view command_tail, uint8_t& exit_code);

// Function 4Ch: ends the program with an exit code; the machine ends the host
// process with the same code (a test harness catches it instead, through the
// exit hook of machine/front_end.h).
[[noreturn]] void DosExit(uint8_t exit_code);

// Writes text to standard output: the console (the text screen at the cursor)
// and a copy on the host's standard output.
void DosWriteText(std::string_view text);
