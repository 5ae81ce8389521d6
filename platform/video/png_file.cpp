/*
 * Turns a rendered frame into a PNG with libpng, row by row. The frame is checked before the file
 * is opened, so a frame that is empty or short of pixels leaves an existing file alone; after
 * that, a libpng or close failure ends in the same cleanup, which deletes the file.
 */
#include "platform/video/png_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace pc {

bool SavePng(const std::string& path, const VideoFrame& frame) {
  if (frame.width == 0 || frame.height == 0 ||
      frame.pixels.size() < size_t(frame.width) * frame.height)
    return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(frame.width) * 3);
  bool written = false;
  // libpng reports an error by jumping back here with a nonzero value, which skips the writing and
  // leaves written false.
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
      const uint32_t* pixels = frame.pixels.data() + size_t(y) * frame.width;
      for (int x = 0; x < frame.width; ++x) {
        // Red is taken from bits 16 to 23 and the top byte is dropped: 0x00123456 becomes the
        // bytes 12h, 34h, 56h.
        row[size_t(x) * 3 + 0] = static_cast<uint8_t>(pixels[x] >> 16);
        row[size_t(x) * 3 + 1] = static_cast<uint8_t>(pixels[x] >> 8);
        row[size_t(x) * 3 + 2] = static_cast<uint8_t>(pixels[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even after a failed write; its own result
  // counts too, since buffered data may only reach the disk here.
  written = (std::fclose(file) == 0) && written;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace pc
