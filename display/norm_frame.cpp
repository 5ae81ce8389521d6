// The fixed parts of the tracking screen: title row, help line and the
// frame rows 2 to 49, each written as a markup text so that the frame lines
// come out dark grey and the panel labels light grey.
#include <array>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "display/norm_private.h"
#include "display/panel_text.h"
#include "support/format.h"
#include "support/textout.h"

namespace norm {

namespace {

constexpr uint8_t kHelpRow = 50;
constexpr uint8_t kHelpAttribute = 0x78;  // dark grey on light grey
constexpr std::string_view kHelpLine =
    "Press F1 for help, N,S,P,E,D,L,B,G,C,V,H for special modes, Enter for modules";

// Title attributes by the header setting: LIGHT (0) and RED (1).
constexpr std::array<uint8_t, 2> kNormalTitleAttribute = {0x70, 0xC0};
constexpr std::array<uint8_t, 2> kArmedTitleAttribute = {0xC0, 0x70};

// Columns (from 1) where the channel rows' vertical lines stand.
constexpr std::array<int, 9> kChannelLines = {1, 6, 33, 39, 44, 48, 53, 58, 80};
// Inner channel lines: junctions in the separators.
constexpr std::array<int, 7> kInnerChannelLines = {6, 33, 39, 44, 48, 53, 58};

struct Label {
  int first_column;
  std::string_view text;
};
constexpr std::array<std::array<Label, 4>, 3> kLabels = {{
    {{{3, "Module"}, {30, "Pattern"}, {47, "Speed"}, {61, "File Size"}}},
    {{{3, "Author"}, {32, "Order"}, {47, "Tempo"}, {61, "Conv Used"}}},
    {{{5, "Time"}, {34, "Row"}, {46, "Volume"}, {62, "GUS Used"}}},
}};

// One frame row: 80 cells and their colours, made into markup to be written.
class FrameRow {
 public:
  explicit FrameRow(char fill) { cells_.fill(fill); }
  void Put(int column, char character) { cells_[column - 1] = character; }
  void PutLabel(const Label& label) {
    for (std::size_t i = 0; i < label.text.size(); ++i) {
      cells_[label.first_column - 1 + i] = label.text[i];
      labels_[label.first_column - 1 + i] = true;
    }
  }
  void Write(uint8_t row) const {
    std::string markup;
    bool label = false;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (i == 0 || labels_[i] != label) markup += labels_[i] ? "\\7" : "\\8";
      label = labels_[i];
      markup += cells_[i];
    }
    WriteMarkupAt(1, row, markup);
  }

 private:
  std::array<char, kScreenColumns> cells_{};
  std::array<bool, kScreenColumns> labels_{};
};

FrameRow Border(char left, char right, char fill) {
  FrameRow row(fill);
  row.Put(1, left);
  row.Put(kScreenColumns, right);
  return row;
}

FrameRow ChannelTemplate() {
  FrameRow row(' ');
  for (const int column : kChannelLines) row.Put(column, kVertical);
  return row;
}

FrameRow LabelRow(int index) {
  FrameRow row = Border(kVertical, kVertical, ' ');
  for (const Label& label : kLabels[index]) row.PutLabel(label);
  return row;
}

FrameRow FirstSeparator() {
  FrameRow row = Border(kLeftJunction, kRightJunction, kHorizontal);
  for (const int column : kInnerChannelLines) row.Put(column, kDownJunction);
  return row;
}

// Where the channel rows end and the grid's columns begin.
FrameRow SecondSeparator() {
  FrameRow row = Border(kLeftJunction, kRightJunction, kHorizontal);
  for (int column = 4; column <= 76; column += 4) row.Put(column, kDownJunction);
  for (const int column : kInnerChannelLines) {
    row.Put(column, column % 4 == 0 ? kCross : kUpJunction);
  }
  return row;
}

FrameRow GridTemplate() {
  FrameRow row = Border(kVertical, kVertical, kGridDot);
  for (int column = 4; column <= 76; column += 4) row.Put(column, kVertical);
  return row;
}

FrameRow BottomBorder() {
  FrameRow row = Border(kBottomLeft, kBottomRight, kHorizontal);
  for (int column = 4; column <= 76; column += 4) row.Put(column, kUpJunction);
  return row;
}

void WriteLine(uint8_t row, uint8_t attribute, std::string_view text) {
  SetTextAttribute(attribute);
  FastWriteAt(1, row, PadRight(text, kScreenColumns));
}

}  // namespace

void WriteTitleRow(bool armed) {
  const uint8_t header = settings.header_colour != 0 ? 1 : 0;
  const std::string title = HeaderTitle();
  WriteLine(kTitleRow, armed ? kArmedTitleAttribute[header] : kNormalTitleAttribute[header],
            std::string((kScreenColumns - title.size()) / 2, ' ') + title);
}

void WriteHelpLine(std::string_view text) { WriteLine(kHelpRow, kHelpAttribute, text); }

void DrawFrame() {
  WriteTitleRow(false);
  WriteHelpLine(kHelpLine);
  Border(kTopLeft, kTopRight, kHorizontal).Write(2);
  for (int index = 0; index < 3; ++index) LabelRow(index).Write(static_cast<uint8_t>(3 + index));
  FirstSeparator().Write(6);
  const uint8_t first_grid_row = FirstGridRow();
  for (uint8_t row = kFirstChannelRow; row + 1 < first_grid_row; ++row)
    ChannelTemplate().Write(row);
  SecondSeparator().Write(static_cast<uint8_t>(first_grid_row - 1));
  for (uint8_t row = first_grid_row; row <= kNewestGridRow; ++row) GridTemplate().Write(row);
  BottomBorder().Write(kNewestGridRow + 1);
}

}  // namespace norm
