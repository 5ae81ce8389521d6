#pragma once
// A terminal emulator for tests and tools (libvterm): what the terminal
// front end writes is fed in, and its cells, colours and cursor are read
// back as a real terminal would show them, or drawn as a picture.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/video/video_frame.h"

struct VTerm;
struct VTermScreen;

namespace pc {

class VtermScreen {
 public:
  VtermScreen(int columns, int rows);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  struct Cell {
    char32_t character = U' ';  // a blank cell reads as a space
    uint32_t foreground = 0;    // 0x00RRGGBB, the terminal's default colours resolved
    uint32_t background = 0;
  };
  Cell At(int column, int row) const;

  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool cursor_blinks() const { return cursor_blink_; }
  bool cursor_is_block() const { return cursor_shape_ == 1; }
  // The title the output set.
  const std::string& title() const { return title_; }

  // The screen as pixels: 8x16 cells, characters drawn with font (256 glyphs
  // of 16 bytes, CP437 order) where CP437 has them, the block elements as
  // blocks, anything else as a box; the cursor, when visible, as a bar.
  VideoFrame Picture(std::span<const uint8_t> font) const;

 private:
  static int SetTermProp(int prop, void* value, void* self);

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int columns_ = 0;
  int rows_ = 0;
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  int cursor_shape_ = 1;
  std::string title_;
  std::string title_fragment_;
};

}  // namespace pc
