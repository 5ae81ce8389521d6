// Buffered, bounded reading of pictures, fonts and glyphs.
#include "graphics/private/input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/dos/dos.h"

namespace graphics_internal {

// Reads a bounded stretch of a DOS file through a buffer, so that no read crosses the end of a
// picture or pack item. OpenFile or Share sets the range, the read calls advance position_, and
// Refill fetches data when position_ leaves the buffered window. On destruction an opened file is
// closed, while a shared handle is moved back from the buffer's read-ahead to the position
// logically reached.
PictureInput::~PictureInput() {
  if (handle_ == kPackNoHandle) return;
  if (owns_handle_) {
    DosClose(handle_);
  } else {
    uint32_t unused = 0;
    DosSeek(handle_, static_cast<int32_t>(position_), kDosSeekStart, unused);
  }
}

bool PictureInput::OpenFile(std::string_view name) {
  uint16_t handle = kPackNoHandle;
  if (DosOpen(name, kDosReadOnly, handle) != kDosOk) return false;
  uint32_t size = 0;
  if (DosFileSize(handle, size) != kDosOk) {
    // The members are not set yet, so the destructor would not close this handle.
    DosClose(handle);
    return false;
  }
  handle_ = handle;
  owns_handle_ = true;
  start_ = position_ = 0;
  end_ = size;
  return true;
}

bool PictureInput::Share(uint16_t handle, uint32_t end) {
  uint32_t position = 0;
  if (handle == kPackNoHandle || DosSeek(handle, 0, kDosSeekCurrent, position) != kDosOk)
    return false;
  handle_ = handle;
  owns_handle_ = false;
  start_ = position_ = position;
  // An end before the current position, such as the 0 PackItemEnd gives for a bad item, becomes an
  // empty range.
  end_ = std::max(end, position);
  return true;
}

bool PictureInput::Refill() {
  const uint32_t wanted = std::min<uint32_t>(static_cast<uint32_t>(buffer_.size()), Remaining());
  uint32_t unused = 0;
  uint32_t got = 0;
  if (wanted == 0 ||
      DosSeek(handle_, static_cast<int32_t>(position_), kDosSeekStart, unused) != kDosOk ||
      DosRead(handle_, buffer_.data(), wanted, got) != kDosOk) {
    got = 0;
  }
  // Recorded after failures too: a fill of 0 makes the next Read try again instead of using stale
  // bytes.
  buffer_start_ = position_;
  buffer_fill_ = got;
  // A file that ends before the item's directory entry says ends the item there.
  if (got < wanted) end_ = position_ + got;
  return got > 0;
}

bool PictureInput::Read(std::span<uint8_t> bytes) {
  // Too long a request fails before anything is copied or position_ moves; a failure in Refill may
  // come after part of the copy.
  if (bytes.size() > Remaining()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // Skip and SeekTo change only position_, so this test also catches jumps out of the window.
    if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_fill_) {
      if (!Refill()) return false;
    }
    const uint32_t at = position_ - buffer_start_;
    const size_t piece = std::min<size_t>(bytes.size() - done, buffer_fill_ - at);
    std::memcpy(bytes.data() + done, buffer_.data() + at, piece);
    done += piece;
    position_ += static_cast<uint32_t>(piece);
  }
  return true;
}

bool PictureInput::ReadByte(uint8_t& byte) { return Read(std::span<uint8_t>(&byte, 1)); }

void PictureInput::ReadPadded(std::span<uint8_t> bytes) {
  const size_t available = std::min<size_t>(bytes.size(), Remaining());
  std::fill(bytes.begin(), bytes.end(), 0);
  // Clears again because a failed Read may have copied some bytes.
  if (!Read(bytes.first(available))) std::fill(bytes.begin(), bytes.end(), 0);
}

bool PictureInput::Skip(uint32_t count) {
  if (count > Remaining()) return false;
  position_ += count;
  return true;
}

bool PictureInput::SeekTo(uint32_t position) {
  if (position < start_ || position > end_) return false;
  position_ = position;
  return true;
}

// Items count from 1. The sum is made in 64 bits and capped at the largest int32_t, since DosSeek
// takes a signed position; a negative size counts as empty.
uint32_t PackItemEnd(const TPack& pack, int32_t item) {
  if (item < 1 || item > pack.ItemCount) return 0;
  const int64_t end = int64_t{pack.ItemOffset[static_cast<size_t>(item)]} +
                      std::max<int32_t>(pack.ItemSize[static_cast<size_t>(item)], 0);
  return static_cast<uint32_t>(std::clamp<int64_t>(end, 0, std::numeric_limits<int32_t>::max()));
}

bool ReadPackItem(TPack& pack, int32_t item, uint32_t skip, std::span<uint8_t> bytes) {
  // Share starts at the handle's position, so the seek comes first. Afterwards the pack's handle
  // stands behind the bytes read.
  pack.Seekto(item);
  PictureInput input;
  return input.Share(pack.PackFile, PackItemEnd(pack, item)) && input.Skip(skip) &&
         input.Read(bytes);
}

}  // namespace graphics_internal
