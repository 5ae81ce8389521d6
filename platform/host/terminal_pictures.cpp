/*
 * Draws graphics screens with the chafa library, either as block characters or as Kitty or Sixel
 * images. The constructor settles which kind is wanted, and SetTerminalSize then fits a 4:3
 * picture into the terminal and makes the canvas for it, so it must run before anything is drawn.
 * DrawCells hands the picture on as a grid of cells, while DrawImage appends a finished escape
 * sequence to the output. Both load the frame through DrawPixels and share the one canvas, which
 * is replaced at each change of size.
 */
#include "platform/host/terminal_pictures.h"

#include <chafa.h>
#include <unistd.h>

#include <algorithm>
#include <string>

extern char** environ;

namespace pc::host {

namespace {

// Character cells are about twice as tall as wide where the terminal does
// not say its cell size.
constexpr double kDefaultCellAspect = 0.5;

}  // namespace

TerminalPictures::TerminalPictures(TerminalPictureMode setting) {
  // One thread: a picture this small is drawn sooner than a pool is woken.
  chafa_set_n_threads(1);
  term_info_ = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  // Kitty images are asked for first, so they win where a terminal has both kinds.
  if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    detected_ = TerminalPictureMode::kKitty;
  } else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    detected_ = TerminalPictureMode::kSixel;
  }
  mode_ = setting == TerminalPictureMode::kAutomatic ? detected_ : setting;
  if (mode_ != detected_) {
    // Images the terminal's type does not name: the standard sequences.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    // Only sequences missing from the terminal's entry are filled in; those it has stay as they
    // are.
    chafa_term_info_supplement(term_info_, fallback);
    chafa_term_info_unref(fallback);
  }
  // mode_ may drop to blocks while the cell size is unknown; the wish kept here brings images back
  // once a size arrives.
  requested_ = mode_;
}

TerminalPictures::~TerminalPictures() {
  if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
  if (config_ != nullptr) chafa_canvas_config_unref(config_);
  if (term_info_ != nullptr) chafa_term_info_unref(term_info_);
}

void TerminalPictures::SetTerminalSize(uint16_t columns, uint16_t rows, uint16_t cell_width_px,
                                       uint16_t cell_height_px) {
  terminal_columns_ = std::max<uint16_t>(columns, 1);
  terminal_rows_ = std::max<uint16_t>(rows, 1);
  cell_width_px_ = cell_width_px;
  cell_height_px_ = cell_height_px;
  // Images need the cell's size in pixels to be scaled to the terminal.
  const bool pixels_known = cell_width_px_ > 0 && cell_height_px_ > 0;
  mode_ = pixels_known ? requested_ : TerminalPictureMode::kBlocks;
  // Fit comes first because MakeCanvas builds the canvas from the columns and rows it works out.
  Fit();
  MakeCanvas();
}

void TerminalPictures::Fit() {
  const double aspect = cell_width_px_ > 0 && cell_height_px_ > 0
                            ? double(cell_width_px_) / cell_height_px_
                            : kDefaultCellAspect;
  // Rows x cell height : columns x cell width = 3 : 4.
  rows_ = terminal_rows_;
  // The full height is tried first: 80x24 cells at aspect 0.5 give 24 rows and 64 columns, with 8
  // free on the left. If that is too wide, the width decides: 40x24 gives 40 columns and 15 rows,
  // with 4 free above. Adding 0.5 rounds to the nearest cell, and neither side can outgrow the
  // terminal.
  columns_ = static_cast<int>(rows_ * 4.0 / 3.0 / aspect + 0.5);
  if (columns_ > terminal_columns_) {
    columns_ = terminal_columns_;
    rows_ = std::max(1, static_cast<int>(columns_ * 3.0 / 4.0 * aspect + 0.5));
  }
  columns_ = std::max(columns_, 1);
  left_ = (terminal_columns_ - columns_) / 2;
  top_ = (terminal_rows_ - rows_) / 2;
}

void TerminalPictures::MakeCanvas() {
  if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
  if (config_ != nullptr) chafa_canvas_config_unref(config_);
  // A canvas takes its settings when it is created, so a new size needs a new config and canvas,
  // and every setting must be made before chafa_canvas_new.
  config_ = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config_, columns_, rows_);
  chafa_canvas_config_set_canvas_mode(config_, CHAFA_CANVAS_MODE_TRUECOLOR);
  if (cell_width_px_ > 0 && cell_height_px_ > 0)
    chafa_canvas_config_set_cell_geometry(config_, cell_width_px_, cell_height_px_);
  switch (mode_) {
    case TerminalPictureMode::kSixel:
      chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SIXELS);
      break;
    case TerminalPictureMode::kKitty:
      chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_KITTY);
      break;
    default: {
      chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
      ChafaSymbolMap* symbols = chafa_symbol_map_new();
      chafa_symbol_map_add_by_tags(
          symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
      chafa_canvas_config_set_symbol_map(config_, symbols);
      // Drops only this method's reference; the config keeps the symbols it was given.
      chafa_symbol_map_unref(symbols);
      break;
    }
  }
  // The screens are flat colours: no dithering, and a light search for the
  // best block of each cell keeps the processor free.
  chafa_canvas_config_set_dither_mode(config_, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_work_factor(config_, 0.2f);
  canvas_ = chafa_canvas_new(config_);
}

void TerminalPictures::DrawPixels(const VideoFrame& frame) {
  // The frame is const, so the pixels are copied to set their alpha byte, without which a zero
  // there would count as transparent. Rows follow each other without padding, width * 4 bytes
  // apart. chafa stretches the frame over the whole canvas, so its own proportions do not matter.
  pixels_.resize(frame.pixels.size());
  for (size_t index = 0; index < pixels_.size(); ++index)
    pixels_[index] = frame.pixels[index] | 0xFF000000u;
  // 0xAARRGGBB in memory order on a little-endian host: B, G, R, A.
  chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(pixels_.data()), frame.width,
                               frame.height, frame.width * 4);
}

// The grid covers the whole terminal, so the cells around the picture are black blanks and the
// cursor is hidden. A frame without pixels gives just that blank grid.
void TerminalPictures::DrawCells(const VideoFrame& frame, TerminalGrid& grid) {
  grid.columns = terminal_columns_;
  grid.rows = terminal_rows_;
  grid.cells.assign(size_t{grid.columns} * grid.rows, TerminalCell{});
  grid.cursor = TerminalCursor{};
  if (frame.width == 0 || frame.height == 0) return;
  DrawPixels(frame);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      // Fit keeps the picture inside the terminal, and this index inside the grid.
      TerminalCell& cell = grid.cells[size_t(top_ + row) * grid.columns + left_ + column];
      cell.character = chafa_canvas_get_char_at(canvas_, column, row);
      gint foreground = 0, background = 0;
      chafa_canvas_get_colors_at(canvas_, column, row, &foreground, &background);
      // chafa gives -1 for a transparent colour. Raised to 0 it is black; masked as it stands it
      // would turn white.
      cell.foreground = static_cast<uint32_t>(std::max(foreground, 0)) & 0xFFFFFF;
      cell.background = static_cast<uint32_t>(std::max(background, 0)) & 0xFFFFFF;
    }
  }
}

// This output bypasses TerminalPainter, whose record of the screen and cursor no longer holds
// afterwards. An empty frame adds nothing to out.
void TerminalPictures::DrawImage(const VideoFrame& frame, std::string& out) {
  if (frame.width == 0 || frame.height == 0) return;
  DrawPixels(frame);
  GString* image = chafa_canvas_print(canvas_, term_info_);
  // Cursor positions count from 1, while left_ and top_ count from 0.
  out += "\x1b[" + std::to_string(top_ + 1) + ";" + std::to_string(left_ + 1) + "H";
  out.append(image->str, image->len);
  // The printed string belongs to the caller, and TRUE frees its text along with it.
  g_string_free(image, TRUE);
}

}  // namespace pc::host
