/*
 * Wraps a libvterm terminal for reading back what output bytes put on its screen. Feed passes the
 * bytes to libvterm, which reports property changes through SetTermProp; these are kept in the
 * object, while cells and the cursor position are fetched from libvterm on demand. Picture joins
 * the two: it paints each cell as At returns it, then inverts the cursor's pixels on top.
 */
#include "platform/testing/vterm_screen.h"

#include <vterm.h>

#include <string>

#include "platform/dos/cp437.h"

namespace pc {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr uint32_t kDefaultBackground = 0x000000;

// The colour is taken by value because the conversion overwrites it, turning indexed and default
// colours into RGB.
uint32_t Rgb(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (uint32_t{colour.rgb.red} << 16) | (uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
}

std::string Utf8(char32_t character) {
  std::string out;
  AppendUtf8(out, character);
  return out;
}

// Whether pixel x, y (of an 8x16 cell) is set in block element character,
// for U+2580-U+259F; false with known = false for anything else.
bool BlockPixel(char32_t character, int x, int y, bool& known) {
  known = true;
  const bool left = x < kCellWidth / 2;
  const bool upper = y < kCellHeight / 2;
  if (character == 0x2580) return upper;
  // Lower blocks fill from the bottom in eighths: U+2582 covers 2 * 16 / 8 = 4 rows, so y from 12
  // on is set.
  if (character >= 0x2581 && character <= 0x2588)
    return y >= kCellHeight - int(character - 0x2580) * kCellHeight / 8;
  // Left blocks shrink as the code grows: U+258D leaves 0x2590 - 0x258D = 3 eighths, the three
  // leftmost pixels.
  if (character >= 0x2589 && character <= 0x258F)
    return x < int(0x2590 - character) * kCellWidth / 8;
  if (character == 0x2590) return !left;
  if (character >= 0x2591 && character <= 0x2593) {
    const int density = int(character - 0x2590);  // of 4
    // Sets density pixels of every four in a row, shifting the pattern from row to row. For U+2591
    // that is x = 0 and 4 in row 0, and x = 1 and 5 in row 1.
    return ((x + y * 3) % 4) < density;
  }
  if (character == 0x2594) return y < kCellHeight / 8;
  if (character == 0x2595) return x >= kCellWidth - 1;
  if (character >= 0x2596 && character <= 0x259F) {
    // Quadrants: upper left, upper right, lower left, lower right bits.
    static constexpr uint8_t kQuadrants[10] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                               0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
    const uint8_t bits = kQuadrants[character - 0x2596];
    // Numbers the quadrants from 0 at the upper left to 3 at the lower right, counted from the top
    // bit of the four. U+2596 has 0b0010, so only quadrant 2, the lower left, is set.
    const int bit = (upper ? 0 : 2) + (left ? 0 : 1);
    return (bits >> (3 - bit)) & 1;
  }
  known = false;
  return false;
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : columns_(columns), rows_(rows) {
  // libvterm takes rows before columns, the reverse of this class.
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer to this table, so it must outlive every screen. One static table
  // serves them all, since the object comes in as the user pointer.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks table{};
    table.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      return SetTermProp(prop, value, self);
    };
    return table;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  VTermColor foreground, background;
  vterm_color_rgb(&foreground, 0xAA, 0xAA, 0xAA);
  vterm_color_rgb(&background, 0, 0, 0);
  vterm_state_set_default_colors(vterm_obtain_state(vterm_), &foreground, &background);
  // Reset last, so that the screen starts with the default colours and the callbacks already in
  // place.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

// The plain int and void pointers keep libvterm's types out of the header; the lambda in the
// constructor adapts the call.
int VtermScreen::SetTermProp(int prop, void* value_pointer, void* self_pointer) {
  auto* self = static_cast<VtermScreen*>(self_pointer);
  const auto* value = static_cast<const VTermValue*>(value_pointer);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: self->cursor_blink_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = value->number; break;
    case VTERM_PROP_TITLE: self->title_ = value->string != nullptr ? value->string : ""; break;
    default: break;
  }
  return 1;
}

void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void VtermScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vterm_, rows, columns);
}

VtermScreen::Cell VtermScreen::At(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  Cell out;
  // An empty cell holds 0 and reads as a space. Only the first code point is kept; combining marks
  // after it are dropped.
  out.character = cell.chars[0] != 0 ? static_cast<char32_t>(cell.chars[0]) : U' ';
  out.foreground = Rgb(screen_, cell.fg);
  out.background = Rgb(screen_, cell.bg);
  // Reverse video is resolved here, so callers get the colours as displayed.
  if (cell.attrs.reverse) std::swap(out.foreground, out.background);
  return out;
}

int VtermScreen::cursor_column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col;
}

int VtermScreen::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

VideoFrame VtermScreen::Picture(std::span<const uint8_t> font) const {
  VideoFrame frame;
  frame.width = static_cast<uint16_t>(columns_ * kCellWidth);
  frame.height = static_cast<uint16_t>(rows_ * kCellHeight);
  frame.pixels.assign(size_t{frame.width} * frame.height, kDefaultBackground);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Cell cell = At(column, row);
      const std::string cp437 = HostToCp437(Utf8(cell.character));
      // A '?' from the conversion counts as no match unless the cell really holds a question mark.
      const bool in_cp437 = cp437.size() == 1 && (cp437[0] != '?' || cell.character == U'?');
      // A font shorter than 4096 bytes is not used at all, which keeps the glyph index in bounds.
      // 'A' (41h) starts at byte 65 * 16 = 1040.
      const uint8_t* glyph =
          in_cp437 && font.size() >= 256 * 16 ? font.data() + uint8_t(cp437[0]) * 16 : nullptr;
      for (int y = 0; y < kCellHeight; ++y) {
        uint32_t* out =
            frame.pixels.data() + size_t(row * kCellHeight + y) * frame.width + column * kCellWidth;
        for (int x = 0; x < kCellWidth; ++x) {
          bool known = false;
          // Block elements are computed even when the font has them, so they fill the cell exactly
          // and join their neighbours.
          bool set = BlockPixel(cell.character, x, y, known);
          if (!known && glyph != nullptr) set = (glyph[y] >> (7 - x)) & 1;
          // A character with neither block shape nor glyph gets lines at columns 1 and 6 and rows
          // 2 and 13, so it shows up in the picture.
          if (!known && glyph == nullptr && cell.character != U' ')
            set = x == 1 || x == kCellWidth - 2 || y == 2 || y == kCellHeight - 3;
          out[x] = set ? cell.foreground : cell.background;
        }
      }
    }
  }
  if (cursor_visible_) {
    const int column = cursor_column();
    const int row = cursor_row();
    // Keeps the inversion inside the pixel buffer.
    if (column >= 0 && column < columns_ && row >= 0 && row < rows_) {
      // A block cursor covers rows 0 to 14, any other shape only rows 13 and 14.
      const int first = cursor_is_block() ? 0 : kCellHeight - 3;
      for (int y = first; y < kCellHeight - 1; ++y) {
        uint32_t* out =
            frame.pixels.data() + size_t(row * kCellHeight + y) * frame.width + column * kCellWidth;
        // Flipping the 24 colour bits keeps the character under the cursor visible: 0xAAAAAA on
        // black becomes 0x555555 on white.
        for (int x = 0; x < kCellWidth; ++x) out[x] ^= 0xFFFFFF;
      }
    }
  }
  return frame;
}

}  // namespace pc
