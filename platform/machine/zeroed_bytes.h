#pragma once
// A fixed block of bytes that starts as zeros. It comes from calloc, whose
// large blocks are the system's fresh zeroed pages, so the parts nobody
// touches (most of the video memory and DRAM in a short run) cost nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace pc {

class ZeroedBytes {
 public:
  explicit ZeroedBytes(size_t size)
      : data_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~ZeroedBytes() { std::free(data_); }
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }

 private:
  uint8_t* data_;
  size_t size_;
};

}  // namespace pc
