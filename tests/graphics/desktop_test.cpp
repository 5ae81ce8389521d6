// The desktop's modes, banks, pixels, palette and fades.
#include "graphics/desktop.h"

#include <gtest/gtest.h>

#include "platform/video/video.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;

// Members are destroyed in reverse order, so desktop_ goes while machine_ still exists. Tests call
// Init themselves because they need different modes, or none.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { machine_.StartDesktop(); }
  GraphicsMachine machine_;
  TGrafDesktop desktop_;
};

TEST_F(Desktop, SelectorsSetTheirVesaModes) {
  struct Case {
    uint16_t selector, mode, width, height;
  };
  for (const Case& c : {Case{1, 0x101, 640, 480}, Case{3, 0x103, 800, 600},
                        Case{5, 0x105, 1024, 768}, Case{7, 0x107, 1280, 1024}}) {
    desktop_.Init(c.selector, true);
    uint16_t mode = 0;
    VbeGetMode(mode);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(desktop_.vesa_mode, c.mode);
    EXPECT_EQ(desktop_.selector, c.selector);
    EXPECT_EQ(XRes(), c.width);
    EXPECT_EQ(YRes(), c.height);
    // This is an ASSERT because the checks below index the tables at c.height, which would run
    // past the end of a shorter table.
    ASSERT_EQ(RowOffset.size(), c.height + 1u);
    // The last entry is the row just below the screen.
    const uint32_t below = uint32_t{c.height} * c.width;
    // For 640 x 480 the row below starts at 307200 = 4 x 65536 + 45056, so bank 4, offset 45056.
    // For 1280 x 1024 it is exactly bank 20, offset 0.
    EXPECT_EQ(RowOffset[c.height], below & 0xFFFF);
    EXPECT_EQ(RowBank[c.height], below >> 16);
    EXPECT_EQ(BankCache, 0);
  }
}

TEST_F(Desktop, UnknownSelectorsAndMissingModesStopTheProgram) {
  struct Case {
    uint16_t selector;
    const char* message;
  };
  // The message gives the number in hex, and 300 shows that it is not cut to a byte: 12Ch, not
  // 2Ch. Selector 2 gets past the selector check and fails on the card's lack of the mode.
  for (const Case& c :
       {Case{13, "MDWVision.TGrafDesktop: Invalid video mode given (Dh)!"},
        Case{0, "MDWVision.TGrafDesktop: Invalid video mode given (0h)!"},
        Case{300, "MDWVision.TGrafDesktop: Invalid video mode given (12Ch)!"},
        Case{2, "MDWVision.TGrafDesktop: This video card does not support mode 102h!"}}) {
    EXPECT_TRUE(machine_.StopsProgram([&] { desktop_.Init(c.selector, true); })) << c.selector;
    EXPECT_EQ(machine_.LastOutputLine(), c.message);
    EXPECT_EQ(VideoGetMode(), 3) << "the message stands on the text screen";
  }
}

TEST_F(Desktop, AFontItemShorterThanAFontStopsTheProgram) {
  // Font numbers count from 1, so items[0] is font 1 and items[2] is font 3, one byte too short.
  std::vector<picture_writer::Bytes> items(3);
  items[0] = picture_writer::Bytes(4096, 1);
  items[2] = picture_writer::Bytes(4095, 1);
  // DesignPack is shared by the whole program, so it is closed and opened again on the file
  // written here before LoadFont reads from it.
  DesignPack.Done();
  machine_.WritePack("DESIGN.PAK", items);
  DesignPack.Init("C:\\DESIGN.PAK");
  Font font{};
  LoadFont(1, font);
  EXPECT_EQ(font, [] {
    Font ones{};
    ones.fill(1);
    return ones;
  }());
  EXPECT_TRUE(machine_.StopsProgram([&] { LoadFont(3, font); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TGrafDesktop: Font item 3 of C:\\DESIGN.PAK is shorter than 4096 bytes!");
}

TEST_F(Desktop, InitLoadsTheDesktopPalette) {
  desktop_.Init(kSelector640x480, true);
  EXPECT_TRUE(desktop_.palette_loaded);
  struct Case {
    uint8_t index, red, green, blue;
  };
  // As the DAC shows them: six bits of each stored value.
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 0, 0, 63},    {7, 32, 32, 32}, {12, 60, 20, 20}, {15, 63, 63, 63},
      {16, 41, 0, 0}, {30, 55, 0, 0},   {31, 31, 31, 0}, {46, 46, 46, 0},  {47, 0, 0, 47},
      {62, 0, 0, 62}, {63, 0, 9, 9},    {78, 0, 24, 24}, {79, 63, 63, 63}, {80, 54, 55, 46},
      {86, 0, 0, 0},  {87, 62, 63, 54}, {88, 0, 0, 0},   {254, 0, 0, 0},   {255, 63, 63, 63},
  };
  // The DAC keeps the low six bits and does not scale: green of entry 63 is stored as 73 and shows
  // as 73 - 64 = 9, and 255 shows as 63.
  for (const Case& c : cases) {
    uint8_t red = 0, green = 0, blue = 0;
    machine_.harness().Palette(c.index, red, green, blue);
    EXPECT_EQ(red, c.red) << int{c.index};
    EXPECT_EQ(green, c.green) << int{c.index};
    EXPECT_EQ(blue, c.blue) << int{c.index};
  }
  // The stored values keep what the DAC drops.
  EXPECT_EQ(DesktopPalette[63 * 3 + 1], 73);
  EXPECT_EQ(DesktopPalette[255 * 3], 255);
}

TEST_F(Desktop, APixelPastTheRowsBankLandsInTheNextBank) {
  desktop_.Init(kSelector640x480, true);
  // Row 102 starts at 65280 in bank 0; x = 300 carries into bank 1.
  EXPECT_EQ(RowOffset[102], 65280);
  EXPECT_EQ(RowBank[102], 0);
  // 65280 + 300 = 65580 is offset 44 of bank 1, while x = 255 is the last byte of bank 0. The
  // calls alternate between the two, so each needs the other bank mapped.
  PutPixel(300, 102, 77);
  PutPixel(255, 102, 66);
  EXPECT_EQ(machine_.harness().VideoMemory()[102 * 640 + 300], 77);
  EXPECT_EQ(machine_.harness().VideoMemory()[65535], 66);
  EXPECT_EQ(GetPixel(300, 102), 77);
  EXPECT_EQ(GetPixel(255, 102), 66);
  // The last access was the read at x = 255, which left bank 0 mapped.
  EXPECT_EQ(BankCache, 0);
  EXPECT_EQ(machine_.LitPixels(), (graphics_test::Points{{255, 102}, {300, 102}}));
}

TEST_F(Desktop, RowRunsCrossBanksAndStopAtTheScreenEdge) {
  desktop_.Init(kSelector640x480, true);
  // Row 102 runs from 65280 in bank 0 into bank 1 at x = 256.
  FillRow(250, 102, 10, 5);
  const std::array<uint8_t, 4> written = {1, 2, 3, 4};
  // Pixels 3 and 4 would fall at x = 640 and 641, which in linear memory are the first two pixels
  // of row 102.
  WriteRow(638, 101, written);
  std::array<uint8_t, 12> read{};
  ReadRow(250, 102, read);
  EXPECT_EQ(read, (std::array<uint8_t, 12>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0}));
  const auto memory = machine_.harness().VideoMemory();
  EXPECT_EQ(memory[102 * 640 + 255], 5);
  EXPECT_EQ(memory[102 * 640 + 256], 5);
  EXPECT_EQ(memory[102 * 640 + 260], 0);
  // The two pixels past x = 639 are dropped, as PutPixel drops them.
  EXPECT_EQ(memory[101 * 640 + 638], 1);
  EXPECT_EQ(memory[101 * 640 + 639], 2);
  EXPECT_EQ(memory[102 * 640 + 0], 0);
  // The nines show that ReadRow writes 0 for pixels past the edge and does not leave the buffer as
  // it was.
  std::array<uint8_t, 3> edge{9, 9, 9};
  ReadRow(639, 101, edge);
  EXPECT_EQ(edge, (std::array<uint8_t, 3>{2, 0, 0}));
}

TEST_F(Desktop, PointsOffTheScreenChangeNothing) {
  for (const uint16_t selector : {kSelector640x480, kSelector1024x768}) {
    desktop_.Init(selector, true);
    const uint16_t width = XRes();
    const uint16_t height = YRes();
    // Without a check on x, the point (width, 0) would land on the first pixel of row 1.
    for (const auto& [x, y] : {std::pair<uint16_t, uint16_t>{width, 0},
                               {0, height},
                               {65535, 5},
                               {5, 65535},
                               {width, height}}) {
      PutPixel(x, y, 9);
      EXPECT_EQ(GetPixel(x, y), 0);
    }
    PutPixel(static_cast<uint16_t>(width - 1), static_cast<uint16_t>(height - 1), 9);
    // In the second round this also needs the mode change to have cleared the corner pixel of the
    // first.
    EXPECT_EQ(machine_.LitPixels(), (graphics_test::Points{{width - 1, height - 1}}));
    EXPECT_TRUE(machine_.NothingBeyondTheScreen());
  }
}

TEST_F(Desktop, SetBankMapsTheWindowAndRemembersIt) {
  desktop_.Init(kSelector1024x768, true);
  SetBank(5);
  uint16_t window = 0;
  VbeGetWindow(0, window);
  EXPECT_EQ(window, 5);
  EXPECT_EQ(BankCache, 5);
  // Someone mapped a bank behind the desktop's back and said so.
  VbeSetWindow(0, 2);
  // The cache would still say 5 while the window shows bank 2. Marking it unknown makes the next
  // access map its bank whatever the cache held.
  BankCache = kBankUnknown;
  PutPixel(10, 400, 3);  // 400 * 1024 + 10 lies in bank 6
  EXPECT_EQ(machine_.harness().VideoMemory()[400 * 1024 + 10], 3);
  EXPECT_EQ(BankCache, 6);
}

TEST_F(Desktop, BestVesaModeIsTheWidestAndModeInfoDescribesIt) {
  // This call comes first because it fills ModeInfo, which the next lines read. No mode has to be
  // set for it.
  EXPECT_EQ(BestVesaMode(), 0x107);
  EXPECT_EQ(ModeInfo.x_resolution, 1280);
  EXPECT_EQ(ModeInfo.bits_per_pixel, 8);
}

TEST_F(Desktop, PaletteGoesToTheDacAndBack) {
  desktop_.Init(kSelector640x480, true);
  Palette palette{};
  // Values stay below 64 because the DAC holds six bits, so larger ones would not read back the
  // same.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i * 7) % 64);
  SetPalette(palette);
  Palette read{};
  GetPalette(read);
  EXPECT_EQ(read, palette);
  SetPaletteEntry(200, 1, 2, 3);
  uint8_t red = 0, green = 0, blue = 0;
  machine_.harness().Palette(200, red, green, blue);
  EXPECT_EQ((std::array<uint8_t, 3>{red, green, blue}), (std::array<uint8_t, 3>{1, 2, 3}));
  BlackPalette();
  GetPalette(read);
  EXPECT_EQ(read, Palette{});
}

// A fade step is shown at the start of a vertical retrace, one per frame, and
// machine time passes while the fade waits.
TEST_F(Desktop, FadesStepOncePerRetrace) {
  desktop_.Init(kSelector640x480, true);
  // About 14.27 ms, or 70 retraces a second.
  constexpr pc::MachineTime kFrame = 31'778 * 449;
  BlackPalette();
  pc::MachineTime start = MachineNow();
  FadeOut();
  // Even with nothing to change, the fade waits for one retrace before it ends, so up to a frame
  // may pass.
  EXPECT_LE(MachineNow() - start, kFrame + 3 * pc::kNanosecondsPerMillisecond)
      << "one step on a black screen";

  Palette target{};
  // The largest component sets the length, at one unit a step: 5 needs five steps. The first and
  // last bytes show that the whole palette is covered.
  target[0] = 5;
  target[767] = 3;
  target[300] = 1;
  start = MachineNow();
  FadeIn(target);
  Palette shown{};
  GetPalette(shown);
  EXPECT_EQ(shown, target);
  // Five steps change something, the sixth finds nothing left to change.
  const pc::MachineTime elapsed = MachineNow() - start;
  // The first retrace may come right after the start, so six waits take between five and six
  // frames.
  EXPECT_GT(elapsed, 5 * kFrame);
  EXPECT_LE(elapsed, 6 * kFrame + 3 * pc::kNanosecondsPerMillisecond);

  start = MachineNow();
  // FadeOut is given no palette and starts from the one shown, so the 5 in the first byte again
  // makes five steps and a last wait.
  FadeOut();
  GetPalette(shown);
  EXPECT_EQ(shown, Palette{});
  EXPECT_GT(MachineNow() - start, 5 * kFrame);
}

}  // namespace
