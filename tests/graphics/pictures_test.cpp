// The GFX and PCX readers: encodings, tags, centring, cropping, blending,
// and pictures that disagree with their size.
#include "graphics/pictures.h"

#include <gtest/gtest.h>

#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;
using graphics_test::Points;
using picture_writer::Bytes;
using picture_writer::LineRecord;
using picture_writer::PaletteBytes;

// The values stay within 0 to 63, the range of a 6-bit DAC entry, so a palette read back with
// Dac() can be compared with this one directly. Entry 0 is 1, 6, 11; at byte 13 the sum 66 wraps
// round to 2.
PaletteBytes TestPalette() {
  PaletteBytes palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i * 5 + 1) % 64);
  return palette;
}

// Each test writes a generated picture to the machine's disk, shows it through pictures_, and
// judges the result by the pixels and DAC entries read back from the machine, not by return
// values.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine has to be started before the desktop sets its 640x480 mode on it.
    machine_.StartDesktop();
    desktop_.Init(kSelector640x480, true);
  }
  // The pixels of rows y0..y1, columns x0..x1, row by row.
  Bytes Area(int x0, int y0, int x1, int y1) const {
    // Both corners are included, so the result holds (x1 - x0 + 1) * (y1 - y0 + 1) pixels and
    // lines up with the row-by-row literals in the tests.
    Bytes pixels;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) pixels.push_back(machine_.Pixel(x, y));
    }
    return pixels;
  }
  PaletteBytes Dac() const {
    PaletteBytes dac{};
    for (int i = 0; i < 256; ++i) {
      const size_t at = static_cast<size_t>(i) * 3;
      machine_.harness().Palette(static_cast<uint8_t>(i), dac[at], dac[at + 1], dac[at + 2]);
    }
    return dac;
  }
  // Members are destroyed in reverse order, so the machine outlives the desktop and the picture
  // reader declared after it.
  GraphicsMachine machine_;
  TGrafDesktop desktop_;
  TShowGraphics pictures_;
  const PaletteBytes palette_ = TestPalette();
};

TEST_F(Pictures, RawPictureDrawsRowsTopFirstAndSetsItsPaletteWhenAsked) {
  machine_.WriteFile("PIC.GFX", picture_writer::RawGfx(3, 2, {1, 2, 3, 4, 5, 6}, &palette_));
  pictures_.ShowGfx("C:\\PIC.GFX", 10, 20, false);
  // The area is one pixel larger than the 3x2 picture on every side, so a picture that is shifted,
  // too large or drawn upside down fails the comparison.
  EXPECT_EQ(Area(9, 19, 13, 22), (Bytes{0, 0, 0, 0, 0,  //
                                        0, 1, 2, 3, 0,  //
                                        0, 4, 5, 6, 0,  //
                                        0, 0, 0, 0, 0}));
  // This comes before the second call because it shows that the palette is left alone when the
  // last argument is false; afterwards the DAC does hold palette_.
  EXPECT_NE(Dac(), palette_);
  pictures_.ShowGfx("C:\\PIC.GFX", 10, 20, true);
  EXPECT_EQ(Dac(), palette_);
}

TEST_F(Pictures, CentringUsesHalfTheScreenLessHalfThePicture) {
  Bytes wide(641 * 3);
  // Column 0 gets 50 and the other 640 columns get 60, so the left edge can be told apart from the
  // rest.
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i % 641 == 0 ? 50 : 60);
  machine_.WriteFile("WIDE.GFX", picture_writer::RawGfx(641, 3, wide, &palette_));
  pictures_.ShowGfx("C:\\WIDE.GFX", kCentred, kCentred, false);
  // x = 320 - 320 = 0, y = 240 - 1 = 239; the picture's last column falls off.
  EXPECT_EQ(machine_.Pixel(0, 239), 50);
  // Rows 239 to 241 hold the picture. Its column 640 has no place on the screen, and with 640
  // bytes to a row its address is that of column 0 one row down. A spill from row 241 would
  // therefore light (0, 242), which must stay 0.
  EXPECT_EQ(machine_.Pixel(639, 241), 60);
  EXPECT_EQ(machine_.Pixel(0, 238), 0);
  EXPECT_EQ(machine_.Pixel(0, 242), 0);
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
}

// Height 5 at y = 10 puts the first record on row 14 and each further one a row higher, so the
// sixth lands on row 9. A pair is a colour and a count: 5, 3 gives three pixels of 5, and 6, 0
// gives none. The pairs fill only five of the six columns, and the last keeps what was on the
// screen.
TEST_F(Pictures, LineRecordsFromTheBottomRowUp) {
  const std::vector<LineRecord> records = {
      picture_writer::Repeat(),                      // no pairs yet: nothing (row 14)
      picture_writer::Pairs({5, 3, 6, 0, 7, 2, 9}),  // row 13: 5 5 5 7 7, the odd 9 ignored
      picture_writer::Fill(8),                       // row 12: all six columns
      picture_writer::Repeat(),                      // row 11: the pairs again
      picture_writer::Transparent(),                 // row 10: left as it is
      picture_writer::Pairs({4, 1}),                 // row 9: above the picture
  };
  machine_.WriteFile("RUNS.GFX", picture_writer::RunLengthGfx(6, 5, records, &palette_));
  SetColor(3);
  // A line of 3 lies under row 10 beforehand, so a transparent record that cleared its row to 0
  // would be noticed.
  HLine(0, 10, 20);
  pictures_.ShowGfx("C:\\RUNS.GFX", 2, 10, false);
  EXPECT_EQ(Area(2, 9, 7, 14), (Bytes{4, 0, 0, 0, 0, 0,  //
                                      3, 3, 3, 3, 3, 3,  //
                                      5, 5, 5, 7, 7, 0,  //
                                      8, 8, 8, 8, 8, 8,  //
                                      5, 5, 5, 7, 7, 0,  //
                                      0, 0, 0, 0, 0, 0}));
}

TEST_F(Pictures, ExtraRecordsAtTheTopOfTheScreenGoOffIt) {
  // Four records for a picture of height 2 at y = 0 fall on rows 1, 0, -1 and -2. Only the first
  // two are visible, which makes 2 * 4 = 8 lit pixels.
  std::vector<LineRecord> records(4, picture_writer::Fill(9));
  machine_.WriteFile("HIGH.GFX", picture_writer::RunLengthGfx(4, 2, records, &palette_));
  pictures_.ShowGfx("C:\\HIGH.GFX", 0, 0, false);
  EXPECT_EQ(machine_.LitPixels().size(), 8u);
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
}

TEST_F(Pictures, AnUnknownEncodingPassesTheChecksAndDrawsNothing) {
  // The file is put together by hand: header with encoding 2, palette, then four pixel bytes. It
  // is complete for a 2x2 picture, so the encoding is the only unusual thing about it.
  Bytes picture = picture_writer::GfxHeader(2, 2, 2);
  picture.insert(picture.end(), palette_.begin(), palette_.end());
  picture.insert(picture.end(), {1, 2, 3, 4});
  machine_.WriteFile("ENC2.GFX", picture);
  EXPECT_FALSE(machine_.StopsProgram([&] { pictures_.ShowGfx("C:\\ENC2.GFX", 0, 0, true); }));
  EXPECT_EQ(machine_.LitPixels(), Points{});
  // The palette is set even though no pixel is drawn, so the two steps do not depend on each
  // other.
  EXPECT_EQ(Dac(), palette_);
}

TEST_F(Pictures, BrokenPicturesStopTheProgramWithTheirName) {
  const Bytes raw_2x2 = picture_writer::RawGfx(2, 2, {1, 2, 3, 4}, &palette_);
  Bytes wrong_identifier = raw_2x2;
  wrong_identifier[2] = 'X';
  Bytes long_record = picture_writer::RunLengthGfx(4, 1, {}, &palette_);
  // The length is stored low byte first: 01h, 08h is 0801h = 2049, one more than the limit. All
  // 2049 bytes follow, so the message must come from the limit and not from a file that is too
  // short.
  long_record.insert(long_record.end(), {1, 0x01, 0x08});  // a tag-1 record of 2049 bytes
  long_record.resize(long_record.size() + 2049, 1);
  Bytes cut_record =
      picture_writer::RunLengthGfx(4, 1, {picture_writer::Pairs({1, 2, 3, 4})}, &palette_);
  // The record still announces four bytes but only three are left, so the file ends inside the
  // pairs.
  cut_record.pop_back();
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // The raw file is 14 + 768 + 4 = 786 bytes long. Dropping one byte cuts the last pixel, while
  // keeping 100 cuts the palette, and both give the same message. A file of two bytes is reported
  // as a bad identifier, not as a short file.
  const Case cases[] = {
      {"identifier", wrong_identifier, "Invalid identifier in graphics file"},
      {"zero width", picture_writer::RawGfx(0, 2, {}, &palette_), "Width of graphics file is zero"},
      {"zero height", picture_writer::RawGfx(2, 0, {}, &palette_),
       "Height of graphics file is zero"},
      {"too wide", picture_writer::RawGfx(2049, 1, Bytes(2049, 1), &palette_),
       "Width of graphics file is over 2048"},
      {"short rows", Bytes(raw_2x2.begin(), raw_2x2.end() - 1),
       "Graphics file is shorter than its header says"},
      {"short palette", Bytes(raw_2x2.begin(), raw_2x2.begin() + 100),
       "Graphics file is shorter than its header says"},
      {"no header", Bytes{'G', 'f'}, "Invalid identifier in graphics file"},
      {"long line record", long_record, "Line record longer than 2048 bytes in graphics file"},
      {"cut line record", cut_record, "Graphics file is shorter than its header says"},
  };
  for (const Case& c : cases) {
    machine_.WriteFile("BAD.GFX", c.file);
    EXPECT_TRUE(machine_.StopsProgram([&] { pictures_.ShowGfx("C:\\BAD.GFX", 0, 0, false); }))
        << c.name;
    // The line is compared whole, so the prefix, the path as it was passed in and the closing mark
    // are checked along with the reason.
    EXPECT_EQ(machine_.LastOutputLine(),
              std::string("MDWVision.TShowGraphics: ") + c.message + " (C:\\BAD.GFX)!")
        << c.name;
  }
  EXPECT_TRUE(machine_.StopsProgram([&] { pictures_.ShowGfx("C:\\NONE.GFX", 0, 0, false); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: Cannot open graphics file (C:\\NONE.GFX)!");
}

TEST_F(Pictures, APackItemIsReadNoFurtherThanItsEnd) {
  // Item 1 is a run-length picture; item 2's bytes would be records too.
  const Bytes runs = picture_writer::RunLengthGfx(3, 1, {picture_writer::Fill(5)}, &palette_);
  const Bytes raw = picture_writer::RawGfx(3, 3, Bytes(9, 6), &palette_);
  // Items count from 1. Had the reader gone past item 1, the three fill records of item 2 would
  // have lit rows 9, 8 and 7 above the picture.
  machine_.WritePack("ORBANDEL.PAK", {runs, Bytes{2, 7, 2, 7, 2, 7},
                                      Bytes(raw.begin(), raw.end() - 1), Bytes(9, 6)});
  OrbandelPack.Init("C:\\ORBANDEL.PAK");
  UsePackItem(1);
  pictures_.ShowGfx("RUNS.GFX", 0, 10, false);
  UseOwnFiles();
  EXPECT_EQ(machine_.LitPixels(), (Points{{0, 10}, {1, 10}, {2, 10}}));
  // The file stands just after the picture.
  uint32_t position = 0;
  // A seek of 0 bytes from the current position moves nothing and reports where the file stands,
  // here the start of item 2.
  DosSeek(OrbandelPack.PackFile, 0, kDosSeekCurrent, position);
  EXPECT_EQ(position, static_cast<uint32_t>(OrbandelPack.ItemOffset[2]));
  // Item 3 lacks its last pixel; item 4 would have it.
  EXPECT_TRUE(machine_.StopsProgram([&] {
    // The nine 6s of item 4 could supply the missing pixel, so reading on would look like a
    // complete picture. The stop shows that the end of the item counts, not the end of the file.
    UsePackItem(3);
    pictures_.ShowGfx("C:\\RAW.GFX", 0, 0, false);
  }));
  EXPECT_EQ(
      machine_.LastOutputLine(),
      "MDWVision.TShowGraphics: Graphics file is shorter than its header says (C:\\RAW.GFX)!");
  // The lambda selects item 3 without going back to separate files, so that is done here before
  // the pack is closed.
  UseOwnFiles();
  OrbandelPack.Done();
}

TEST_F(Pictures, MappedPicturesHonourTheCropOnRawPicturesOnly) {
  machine_.WriteFile(
      "MAP.GFX", picture_writer::RawGfx(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, &palette_));
  // The crop values are globals read while a picture is drawn. They stay at 1 for both pictures
  // below and go back to 0 afterwards, or later tests would lose a column and a row.
  GfxCropRight = 1;
  GfxCropBottom = 1;
  const PixelMap plus_100 = [](uint8_t index) { return static_cast<uint8_t>(index + 100); };
  pictures_.ShowGfxMapped("C:\\MAP.GFX", 0, 0, false, plus_100);
  // With one column and one row cropped, the 4x3 picture shows as 3x2. The source still advances
  // by four pixels a row, so row 1 starts with 5 + 100, not 4 + 100.
  EXPECT_EQ(Area(0, 0, 3, 2), (Bytes{101, 102, 103, 0,  //
                                     105, 106, 107, 0,  //
                                     0, 0, 0, 0}));
  machine_.WriteFile(
      "MAPRUNS.GFX",
      picture_writer::RunLengthGfx(4, 2, {picture_writer::Pairs({1, 4}), picture_writer::Fill(2)},
                                   &palette_));
  pictures_.ShowGfxMapped("C:\\MAPRUNS.GFX", 0, 10, false, plus_100);
  GfxCropRight = 0;
  GfxCropBottom = 0;
  // All four columns and both rows appear although the crop is still set. The first record, four
  // pixels of 1, is the bottom row and so comes second here.
  EXPECT_EQ(Area(0, 10, 3, 11), (Bytes{102, 102, 102, 102, 101, 101, 101, 101}));
}

TEST_F(Pictures, RowsAcrossABankBoundaryLandWhereTheyBelong) {
  // Rows 101 to 103 of a 640-wide screen; row 102 crosses from bank 0 into bank 1.
  Bytes pixels(640 * 3);
  // The values run from 1 to 251, so none looks like the cleared screen. As 251 does not divide
  // 640, neighbouring rows differ and a misplaced row is seen.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 251 + 1);
  machine_.WriteFile("BANK.GFX", picture_writer::RawGfx(640, 3, pixels, &palette_));
  for (const bool mapped : {false, true}) {
    SetColor(0);
    // Clearing rows 100 to 104 before each pass keeps the mapped pass from succeeding on pixels
    // left by the plain one.
    for (int16_t y = 100; y < 105; ++y) HLine(0, y, 639);
    if (mapped) {
      pictures_.ShowGfxMapped("C:\\BANK.GFX", 0, 101, false, [](uint8_t index) { return index; });
    } else {
      pictures_.ShowGfx("C:\\BANK.GFX", 0, 101, false);
    }
    const auto memory = machine_.harness().VideoMemory();
    // A bank is 65536 bytes and row 102 starts at 65280, so its first 256 pixels are in bank 0 and
    // the other 384 in bank 1. The two checks after this look at the bytes just before and just
    // after the picture.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), memory.begin() + 101 * 640)) << mapped;
    EXPECT_EQ(memory[100 * 640 + 639], 0);
    EXPECT_EQ(memory[104 * 640], 0);
  }
}

TEST_F(Pictures, BlendedPicturesSeeTheScreenAndSkipEmptyRows) {
  SetColor(50);
  for (int16_t y = 0; y < 3; ++y) HLine(0, y, 10);
  machine_.WriteFile("GLYPH.GFX",
                     picture_writer::RawGfx(3, 3, {0, 0, 0, 40, 60, 0, 0, 0, 200}, nullptr));
  // A static variable can be used in the lambda without a capture. It is set to 0 separately
  // because a static keeps its value if the test runs again in one process.
  static int calls = 0;
  calls = 0;
  // The glyph is written without a palette, so the reader has to be told to expect pixels straight
  // after the header. The flag is global and is set back below.
  GfxHasPalette = false;
  pictures_.ShowGfxBlended("C:\\GLYPH.GFX", 1, 0, false,
                           [](uint16_t x, uint16_t, uint16_t column, uint16_t, uint8_t pixel) {
                             ++calls;
                             // The callback counts columns from 1, hence the - 1. The background
                             // row must already hold the screen's pixels, 50 up to x = 10, when it
                             // is called.
                             EXPECT_EQ(GfxBackgroundRow[column - 1u], x <= 10 ? 50 : 0);
                             return std::max(GfxBackgroundRow[column - 1u], pixel);
                           });
  GfxHasPalette = true;
  EXPECT_EQ(calls, 6) << "the all-zero first row is skipped";
  // The larger of screen and glyph wins: 40, 60, 0 over 50 gives 50, 60, 50. The skipped row keeps
  // its 50s.
  EXPECT_EQ(Area(1, 0, 3, 2), (Bytes{50, 50, 50, 50, 60, 50, 50, 50, 200}));
}

class Pcx : public Pictures {
 protected:
  // The picture as an item of ORBANDEL.PAK, shown with the pack's file.
  void ShowItem(const Bytes& pcx, uint16_t x, uint16_t y, uint8_t mode) {
    // The items on either side give the picture an offset other than the start of the pack and
    // data after its end.
    machine_.WritePack("ORBANDEL.PAK", {Bytes{1, 2, 3}, pcx, Bytes{9, 9}});
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    OrbandelPack.Seekto(2);
    pictures_.ShowPcx(OrbandelPack.PackFile, OrbandelPack.ItemOffset[2], OrbandelPack.ItemSize[2],
                      x, y, mode, true);
  }
  void TearDown() override { OrbandelPack.Done(); }
  PaletteBytes Palette8() const {
    PaletteBytes palette{};
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = static_cast<uint8_t>(palette_[i] * 4 + 3);
    return palette;
  }
};

TEST_F(Pcx, RunsAndPlainBytesIncludingAPlain192) {
  // Two rows of six. 200 and 193 need a run of one, since their top two bits would mark a run,
  // while 192 is written here as a single byte.
  const Bytes pixels = {7, 7, 7, 200, 192, 1, 2, 2, 2, 2, 193, 0};
  SetColor(7);
  ShowItem(picture_writer::Pcx(6, 2, pixels, Palette8(), true), 10, 20, kPcxAtOnce);
  // Rows start one pixel right of x.
  EXPECT_EQ(Area(10, 20, 17, 21), (Bytes{0, 7, 7, 7, 200, 192, 1, 0,  //
                                         0, 2, 2, 2, 2, 193, 0, 0}));
  EXPECT_EQ(Dac(), palette_) << "8-bit values shifted right by 2";
  EXPECT_EQ(GetColor(), 7) << "the colour is kept";
}

TEST_F(Pcx, CentredAndFadedIn) {
  SetColor(9);
  const Bytes pixels(4 * 2, 33);
  ShowItem(picture_writer::Pcx(4, 2, pixels, Palette8()), kCentred, kCentred, kPcxFade);
  // x = (640 - 4) div 2 = 318, the row from 319; y = (480 - 2) div 2 = 239.
  EXPECT_EQ(machine_.LitPixels(), (Points{{319, 239},
                                          {320, 239},
                                          {321, 239},
                                          {322, 239},
                                          {319, 240},
                                          {320, 240},
                                          {321, 240},
                                          {322, 240}}));
  // After the fade the DAC must hold the full palette, not a last step just short of it.
  EXPECT_EQ(Dac(), palette_);
  EXPECT_EQ(GetColor(), 9);
}

TEST_F(Pcx, APictureThatEndsEarlyStopsTheProgram) {
  Bytes cut = picture_writer::Pcx(6, 4, Bytes(24, 5), Palette8());
  // Keep the header, one row's bytes and the palette: three rows are missing.
  Bytes shortened(128 + 2 + 769);
  std::copy(cut.begin(), cut.begin() + 128 + 2, shortened.begin());
  std::copy(cut.end() - 769, cut.end(), shortened.begin() + 128 + 2);
  EXPECT_TRUE(machine_.StopsProgram([&] { ShowItem(shortened, 0, 0, kPcxAtOnce); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: PCX picture ends before its last row!");
  // Header and palette alone need 128 + 769 = 897 bytes, so 500 fail on size before any row is
  // decoded. The 899 bytes above pass that check and fail on the rows.
  EXPECT_TRUE(machine_.StopsProgram([&] { ShowItem(Bytes(500, 0), 0, 0, kPcxAtOnce); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: PCX picture is shorter than its header and palette!");
}

}  // namespace
