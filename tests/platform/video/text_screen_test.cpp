// Text cells for a terminal: UTF-8 lines, trailing blanks and blank bottom
// rows cut, and with colour the sixteen SGR colours per run of one attribute.
#include "platform/video/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cells of a screen columns wide from rows of characters, every cell in the
// attribute given for its row.
std::vector<uint8_t> Cells(const std::vector<std::string>& rows,
                           const std::vector<uint8_t>& attributes, int columns) {
  std::vector<uint8_t> cells;
  for (size_t row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t at = static_cast<size_t>(column);
      cells.push_back(at < rows[row].size() ? static_cast<uint8_t>(rows[row][at]) : ' ');
      cells.push_back(attributes[row]);
    }
  }
  return cells;
}

struct TerminalCase {
  const char* what;
  std::vector<std::string> rows;
  std::vector<uint8_t> attributes;
  bool colour;
  bool blink;
  std::string expected;
};

TEST(TextCellsForTerminal, RowsAsTheTerminalShowsThem) {
  const std::vector<TerminalCase> cases = {
      {"plain: trailing blanks and blank bottom rows cut, CP437 as UTF-8",
       {"ab  ", "\xC9\xCD\xBB ", "", "    "},
       {0x07, 0x1F, 0x07, 0x4F},
       false,
       false,
       "ab\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"},
      {"a blank row between rows is kept",
       {"a", "", "b"},
       {0x07, 0x07, 0x07},
       false,
       false,
       "a\n\nb\n"},
      {"colour: VGA blue and bright red become SGR 34 and 91",
       {"x", "y"},
       {0x01, 0x0C},
       true,
       false,
       "\x1b[34;40mx\x1b[0m\n\x1b[91;40my\x1b[0m\n"},
      {"colour: blanks on a coloured background are kept, bright backgrounds without blink",
       {"  "},
       {0x9E},
       true,
       false,
       "\x1b[93;104m    \x1b[0m\n"},
      {"colour with blink: bit 7 leaves the background dark",
       {"z"},
       {0x9E},
       true,
       true,
       "\x1b[93;44mz   \x1b[0m\n"},
      {"colour: blanks on black at a row's end are cut",
       {"q   "},
       {0x07},
       true,
       false,
       "\x1b[37;40mq\x1b[0m\n"},
  };
  for (const TerminalCase& c : cases) {
    const std::vector<uint8_t> cells = Cells(c.rows, c.attributes, 4);
    EXPECT_EQ(
        pc::TextCellsForTerminal(cells, 4, static_cast<int>(c.rows.size()), c.colour, c.blink),
        c.expected)
        << c.what;
  }
}

TEST(TextCellsForTerminal, RunsOfOneAttributeShareTheirColours) {
  // "ab" in cyan on black, "c" in white on red.
  const std::vector<uint8_t> cells = {'a', 0x03, 'b', 0x03, 'c', 0x4F};
  EXPECT_EQ(pc::TextCellsForTerminal(cells, 3, 1, true, true),
            "\x1b[36;40mab\x1b[97;41mc\x1b[0m\n");
}

}  // namespace
