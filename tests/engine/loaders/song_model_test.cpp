// Packed patterns, row fetch and the record memory of the song model.
#include <gtest/gtest.h>

#include "engine/song.h"

namespace {

using engine::Cell;
using engine::Row;

class SongModel : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetSong(); }
  void TearDown() override { engine::ResetSong(); }
};

TEST_F(SongModel, EmptyRowsPackToTheirTerminator) {
  ASSERT_TRUE(engine::BeginPattern(0));
  Row row;
  for (int line = 0; line < 64; ++line) ASSERT_TRUE(engine::PackRow(row));
  engine::FinishPatterns();
  EXPECT_EQ(engine::song.pattern_bytes, 64u);
  EXPECT_EQ(engine::song.used_channels, 0);
  ASSERT_NE(engine::song.pattern_start[0], nullptr);
  EXPECT_EQ(engine::song.pattern_start[0][0], 0);
}

TEST_F(SongModel, RowsPackExactlyAndFetchBack) {
  ASSERT_TRUE(engine::BeginPattern(2));
  Row row;
  row[3] = Cell{0x40, 0x02, 0x0A, 0x00, 0x20};  // parameter 0: no parameter byte
  row[5] = Cell{0xFF, 0xFF, 0x0F, 0x06, 0xFF};
  row[9] = Cell{0xFF, 0xFF, 0x7F, 0x00, 0x30};
  const Row packed_cells = row;
  ASSERT_TRUE(engine::PackRow(row));
  EXPECT_EQ(row, Row{}) << "packing resets the cells";
  Row second;
  second[0] = Cell{0xFE, 0xFF, 0x7F, 0x00, 0xFF};
  const Row second_cells = second;
  ASSERT_TRUE(engine::PackRow(second));
  engine::FinishPatterns();

  const uint8_t expected[] = {0xE3, 0x40, 0x02, 0x0A, 0x20, 0x45, 0x8F, 0x06, 0x89, 0x30, 0x00, 0x20, 0xFE, 0xFF, 0x00};
  ASSERT_EQ(engine::song.pattern_bytes, sizeof expected);
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(engine::song.pattern_start[2][i], expected[i]) << i;
  EXPECT_EQ(engine::song.used_channels, 10);

  Row fetched;
  engine::FetchPatternRow(2, 0, fetched);
  EXPECT_EQ(fetched, packed_cells);
  engine::FetchPatternRow(2, 1, fetched);
  EXPECT_EQ(fetched, second_cells);
}

TEST_F(SongModel, FetchGivesEmptyCellsWhereThereIsNoData) {
  ASSERT_TRUE(engine::BeginPattern(0));
  Row row;
  row[0].note = 0x30;
  row[7].note = 0x31;
  ASSERT_TRUE(engine::PackRow(row));
  engine::FinishPatterns();
  engine::SetPatternEmpty(1);
  engine::song.orders[0] = 0;
  engine::song.orders[1] = 1;

  Row fetched;
  fetched[0].note = 0x11;
  engine::FetchRow(0, 5, fetched);  // past the pattern's last packed row
  EXPECT_EQ(fetched[0], Cell{});
  fetched[0].note = 0x11;
  engine::FetchRow(1, 0, fetched);  // empty pattern
  EXPECT_EQ(fetched[0], Cell{});

  // Entries at or above usedChannels are skipped; cells above are left alone.
  engine::song.used_channels = 4;
  fetched[7].note = 0x22;
  engine::FetchRow(0, 0, fetched);
  EXPECT_EQ(fetched[0].note, 0x30);
  EXPECT_EQ(fetched[7].note, 0x22);
}

TEST_F(SongModel, InstrumentRecordsCountTheirBytes) {
  using engine::InstrumentKind;
  ASSERT_NE(engine::AddInstrument(InstrumentKind::kPlain, 1), nullptr);
  EXPECT_EQ(engine::song.record_bytes, 30u + 51u);
  ASSERT_NE(engine::AddInstrument(InstrumentKind::kXm, 2), nullptr);
  EXPECT_EQ(engine::song.record_bytes, 81u + 30u + 136u + 102u);
  ASSERT_NE(engine::AddInstrument(InstrumentKind::kXm, 0), nullptr);
  EXPECT_EQ(engine::song.record_bytes, 349u + 30u);
  EXPECT_EQ(engine::song.instrument_count, 3);
  EXPECT_EQ(engine::Instrument(1)->kind, InstrumentKind::kXm);
  EXPECT_EQ(engine::Instrument(3), nullptr);
  for (int i = 3; i < engine::kMaxInstruments; ++i) ASSERT_NE(engine::AddInstrument(InstrumentKind::kPlain, 0), nullptr);
  EXPECT_EQ(engine::AddInstrument(InstrumentKind::kPlain, 0), nullptr);
  // Records do not move as more are added.
  EXPECT_EQ(engine::Instrument(1), engine::song.instruments[1]);
  EXPECT_EQ(engine::Instrument(1)->sample_count, 2);
}

}  // namespace
