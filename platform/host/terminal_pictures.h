#pragma once
// Graphics screens as terminal pictures, drawn by libchafa: as sixel or kitty
// images where the terminal shows them, else as Unicode block characters in
// 24-bit colour (cells, which the painter then sends where they changed).
// Either way the picture keeps the screen's 4:3 and is as large as the
// terminal allows, centred.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal_painter.h"
#include "platform/machine/machine_settings.h"
#include "platform/video/video_frame.h"

struct ChafaCanvas;
struct ChafaCanvasConfig;
struct ChafaTermInfo;

namespace pc::host {

class TerminalPictures {
 public:
  // setting: the machine's choice; automatic asks libchafa's terminal
  // database (TERM and friends in the environment) what the terminal shows.
  explicit TerminalPictures(TerminalPictureMode setting);
  ~TerminalPictures();
  TerminalPictures(const TerminalPictures&) = delete;
  TerminalPictures& operator=(const TerminalPictures&) = delete;

  // Sixel and kitty need the cell's size in pixels; without it pictures are
  // drawn in blocks.
  void SetTerminalSize(uint16_t columns, uint16_t rows, uint16_t cell_width_px,
                       uint16_t cell_height_px);
  TerminalPictureMode mode() const { return mode_; }
  // Where the picture lies in the terminal.
  TerminalArea area() const { return {left_, top_, columns_, rows_}; }
  // Blocks: the frame as cells, with the picture's place in the terminal's grid.
  void DrawCells(const VideoFrame& frame, TerminalGrid& grid);
  // Sixel or kitty: appends the image, placed at its place in the terminal.
  void DrawImage(const VideoFrame& frame, std::string& out);

 private:
  void Fit();
  void MakeCanvas();
  void DrawPixels(const VideoFrame& frame);

  TerminalPictureMode detected_ = TerminalPictureMode::kBlocks;
  TerminalPictureMode requested_ = TerminalPictureMode::kBlocks;
  TerminalPictureMode mode_ = TerminalPictureMode::kBlocks;
  uint16_t terminal_columns_ = 80;
  uint16_t terminal_rows_ = 24;
  uint16_t cell_width_px_ = 0;
  uint16_t cell_height_px_ = 0;
  // The picture's size and place in cells.
  int columns_ = 0;
  int rows_ = 0;
  int left_ = 0;
  int top_ = 0;
  std::vector<uint32_t> pixels_;  // the frame with its alpha made opaque
  ChafaTermInfo* term_info_ = nullptr;
  ChafaCanvasConfig* config_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
};

}  // namespace pc::host
