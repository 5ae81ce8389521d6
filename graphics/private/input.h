#pragma once
// Inside the graphics library: reading one picture, font or glyph, from a
// file the reader opens itself or from a pack item through the pack's open
// file, buffered, and never past the end of the file or of the item.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "packs/pack.h"

namespace graphics_internal {

// A little-endian 16-bit field of a picture header.
inline uint16_t HeaderWord(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

class PictureInput {
 public:
  explicit PictureInput(uint32_t chunk_bytes = 32 * 1024) : buffer_(chunk_bytes) {}
  // Closes a file of its own; leaves a shared file just after what was read.
  ~PictureInput();
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;

  // The named file, read to its end. False when it cannot be opened.
  bool OpenFile(std::string_view name);
  // A file opened elsewhere, from its current position up to end (an
  // absolute position). False when the handle is not an open file.
  bool Share(uint16_t handle, uint32_t end);

  uint32_t Remaining() const { return end_ > position_ ? end_ - position_ : 0; }
  uint32_t Position() const { return position_; }
  // Reads all of bytes, or nothing and false when fewer remain.
  bool Read(std::span<uint8_t> bytes);
  bool ReadByte(uint8_t& byte);
  // Reads what remains up to the size of bytes and zero-fills the rest.
  void ReadPadded(std::span<uint8_t> bytes);
  bool Skip(uint32_t count);
  // Moves to an absolute position inside the file or item.
  bool SeekTo(uint32_t position);

 private:
  bool Refill();

  std::vector<uint8_t> buffer_;
  uint32_t buffer_start_ = 0;  // file position of buffer_[0]
  uint32_t buffer_fill_ = 0;
  uint32_t position_ = 0;
  uint32_t start_ = 0;
  uint32_t end_ = 0;
  uint16_t handle_ = kPackNoHandle;
  bool owns_handle_ = false;
};

// The end (absolute file position) of a pack item, from the pack's directory.
uint32_t PackItemEnd(const TPack& pack, int32_t item);

// Positions the pack at the item (which must exist), skips skip bytes of it
// and reads bytes. False when the item is shorter than that.
bool ReadPackItem(TPack& pack, int32_t item, uint32_t skip, std::span<uint8_t> bytes);

// The picture reader's shared state as the unit starts with it.
void ResetPictureState();

}  // namespace graphics_internal
