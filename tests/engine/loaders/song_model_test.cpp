// Packed patterns, row fetch and the record memory of the song model.
#include <gtest/gtest.h>

#include "engine/song.h"

namespace {

using engine::Cell;
using engine::Row;

// Exercises the song model directly, without a machine or a module file. A pattern is begun, its
// rows are packed one after another and FinishPatterns closes the set; only then are sizes read
// and rows fetched. Row cells use 0xFF for no note, instrument or volume and 0x7F for no effect.
// The last test covers the instrument records and the byte count kept for them.
class SongModel : public ::testing::Test {
 protected:
  engine::Song song;
};

TEST_F(SongModel, EmptyRowsPackToTheirTerminator) {
  ASSERT_TRUE(song.BeginPattern(0));
  Row row;
  // One row object serves for all 64 calls, and each adds a single zero byte.
  for (int line = 0; line < 64; ++line) ASSERT_TRUE(song.PackRow(row));
  song.FinishPatterns();
  EXPECT_EQ(song.pattern_bytes, 64u);
  EXPECT_EQ(song.used_channels, 0);
  ASSERT_NE(song.pattern_start[0], nullptr);
  EXPECT_EQ(song.pattern_start[0][0], 0);
}

TEST_F(SongModel, RowsPackExactlyAndFetchBack) {
  ASSERT_TRUE(song.BeginPattern(2));
  Row row;
  row[3] = Cell{0x40, 0x02, 0x0A, 0x00, 0x20};  // parameter 0: no parameter byte
  row[5] = Cell{0xFF, 0xFF, 0x0F, 0x06, 0xFF};
  row[9] = Cell{0xFF, 0xFF, 0x7F, 0x00, 0x30};
  // PackRow clears the row it is given, so a copy is needed for the comparison after fetching.
  const Row packed_cells = row;
  ASSERT_TRUE(song.PackRow(row));
  EXPECT_EQ(row, Row{}) << "packing resets the cells";
  Row second;
  second[0] = Cell{0xFE, 0xFF, 0x7F, 0x00, 0xFF};
  const Row second_cells = second;
  ASSERT_TRUE(song.PackRow(second));
  song.FinishPatterns();

  // The low five bits of a lead byte are the channel; 0x20 announces note and instrument, 0x40 an
  // effect and 0x80 a volume. So 0xE3 is channel 3 with all of them. An effect byte with 0x80 set
  // has a parameter after it: 0x8F, 0x06. A zero ends the row.
  const uint8_t expected[] = {0xE3, 0x40, 0x02, 0x0A, 0x20, 0x45, 0x8F, 0x06,
                              0x89, 0x30, 0x00, 0x20, 0xFE, 0xFF, 0x00};
  ASSERT_EQ(song.pattern_bytes, sizeof expected);
  for (size_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(song.pattern_start[2][i], expected[i]) << i;
  // The highest channel packed is 9, hence 10.
  EXPECT_EQ(song.used_channels, 10);

  Row fetched;
  song.FetchPatternRow(2, 0, fetched);
  EXPECT_EQ(fetched, packed_cells);
  // The same row object is used again, so channels 3, 5 and 9 from the first fetch must be
  // cleared.
  song.FetchPatternRow(2, 1, fetched);
  EXPECT_EQ(fetched, second_cells);
}

TEST_F(SongModel, FetchGivesEmptyCellsWhereThereIsNoData) {
  ASSERT_TRUE(song.BeginPattern(0));
  Row row;
  row[0].note = 0x30;
  row[7].note = 0x31;
  ASSERT_TRUE(song.PackRow(row));
  song.FinishPatterns();
  song.SetPatternEmpty(1);
  song.orders[0] = 0;
  song.orders[1] = 1;

  Row fetched;
  // A leftover note, planted to show that the fetch clears the cell rather than leaving it.
  fetched[0].note = 0x11;
  song.FetchRow(0, 5, fetched);  // past the pattern's last packed row
  EXPECT_EQ(fetched[0], Cell{});
  fetched[0].note = 0x11;
  song.FetchRow(1, 0, fetched);  // empty pattern
  EXPECT_EQ(fetched[0], Cell{});

  // Entries at or above usedChannels are skipped; cells above are left alone.
  song.used_channels = 4;
  // The packed row still holds 0x31 for channel 7, so 0x22 survives only if the fetch ignores that
  // entry.
  fetched[7].note = 0x22;
  song.FetchRow(0, 0, fetched);
  EXPECT_EQ(fetched[0].note, 0x30);
  EXPECT_EQ(fetched[7].note, 0x22);
}

TEST_F(SongModel, InstrumentRecordsCountTheirBytes) {
  using engine::InstrumentKind;
  ASSERT_NE(song.AddInstrument(InstrumentKind::kPlain, 1), nullptr);
  // 30 bytes for an instrument and 51 for each sample.
  EXPECT_EQ(song.record_bytes, 30u + 51u);
  ASSERT_NE(song.AddInstrument(InstrumentKind::kXm, 2), nullptr);
  // An XM instrument with samples adds 136 for its extension: 30 + 136 + 2 * 51 = 268, giving 349
  // in all.
  EXPECT_EQ(song.record_bytes, 81u + 30u + 136u + 102u);
  ASSERT_NE(song.AddInstrument(InstrumentKind::kXm, 0), nullptr);
  // Without samples an XM instrument costs only the basic 30, with no extension counted.
  EXPECT_EQ(song.record_bytes, 349u + 30u);
  EXPECT_EQ(song.instrument_count, 3);
  EXPECT_EQ(song.Instrument(1)->kind, InstrumentKind::kXm);
  EXPECT_EQ(song.Instrument(3), nullptr);
  for (int i = 3; i < engine::kMaxInstruments; ++i)
    ASSERT_NE(song.AddInstrument(InstrumentKind::kPlain, 0), nullptr);
  // With every slot taken, a further record is refused with null.
  EXPECT_EQ(song.AddInstrument(InstrumentKind::kPlain, 0), nullptr);
  // Records do not move as more are added.
  EXPECT_EQ(song.Instrument(1), song.instruments[1]);
  EXPECT_EQ(song.Instrument(1)->sample_count, 2);
}

}  // namespace
