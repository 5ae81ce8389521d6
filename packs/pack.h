#pragma once
// Pack files: numbered resource items in one file with a directory and a
// CRC-32 over the contents. TPack opens a pack, positions its open file at an
// item for the caller to read, and can verify the stored CRC.
//
// File layout (little-endian): "PAK" 1Ah, stored CRC, item count N (1..256),
// N item offsets (absolute), N item sizes, then the item data. The CRC covers
// the data region, then the offsets table, then the sizes table.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kPackMaxItems = 256;
constexpr uint32_t kPackHeaderBytes = 12;
constexpr uint32_t kPackBlockBytes = 4096;
constexpr uint16_t kPackNoHandle = 0xFFFF;
inline constexpr std::array<uint8_t, 4> kPackSignature = {'P', 'A', 'K', 0x1A};

// Called after every block of the integrity check in progress mode 2. Last
// is zeroed before the first block and otherwise left to the procedure.
using PackProgressProc = void (*)(int16_t x, int16_t y, int32_t& last, int32_t position,
                                  int32_t size, int32_t height, double scale);

// Progress modes of CheckIntegrity.
enum PackProgress : uint8_t { kPackProgressNone = 0, kPackProgressDots = 1, kPackProgressProc = 2 };

// Pack objects are static and live for the whole run; Init opens, Done closes.
struct TPack {
  // Opens the pack and reads its directory; stops the program when the file
  // cannot be opened or is not a pack (also when it ends inside its header
  // or tables, or they cannot be read). The file stays open.
  void Init(std::string_view name);
  // Positions PackFile at the first byte of item 1..ItemCount; stops the
  // program for any other number, and when the item's offset cannot be
  // reached.
  void Seekto(int32_t item);
  // Verifies the stored CRC; stops the program with a warning when it differs.
  void CheckIntegrity();
  // Closes the file; harmless on a pack that is not open.
  void Done();

  std::array<uint8_t, 4> signature{};
  int32_t StoredCrc = 0;
  // Entries 1..ItemCount are meaningful (entry 0 is unused).
  std::array<int32_t, kPackMaxItems + 1> ItemOffset{};
  std::array<int32_t, kPackMaxItems + 1> ItemSize{};
  int32_t ItemCount = 0;
  uint8_t ProgressMode = kPackProgressNone;
  // The DOS handle, valid while is_open; readers may read through it directly.
  // A closed pack holds no valid handle, so a stray read fails instead of
  // reading standard input.
  uint16_t PackFile = kPackNoHandle;
  bool is_open = false;
  std::string PackName;
  int16_t ProgressX = 0;
  int16_t ProgressY = 0;
  uint16_t ProgressHeight = 0;
  double ProgressScale = 0.0;
  PackProgressProc ProgressProc = nullptr;
};
