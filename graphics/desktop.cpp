// The desktop's modes, row tables, bank window and pixels, and the unit start.
#include "graphics/desktop.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/private/input.h"
#include "graphics/private/screen.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "support/fatal.h"
#include "support/format.h"

// Sets VESA modes and reaches screen memory through one 64 KiB window. SetVideoMode checks and
// sets a mode, then builds tables with each row's bank and offset; the pixel and row functions
// clip against that geometry, map the bank they need and touch the window. BankCache holds the
// bank last mapped, which saves a BIOS call while it stays the same, so code that moves the window
// by other means must restore it or set BankCache to kBankUnknown. StartGraphicsDesktop clears the
// geometry and tables, so it belongs before the first mode set.
VbeModeInfo ModeInfo;
VbeControllerInfo VesaInfo;
std::vector<uint16_t> RowOffset;
std::vector<uint16_t> RowBank;
uint16_t BankCache = 0;
TPack DesignPack;

namespace {

using graphics_internal::Screen;

struct ModeSelector {
  uint16_t selector;
  uint16_t vesa_mode;
};
// The mode is not simply 100h plus the selector: 10 gives 110h, not 10Ah. Selectors missing here,
// such as 13, are refused by TranslateSelector.
constexpr ModeSelector kModeSelectors[] = {
    {1, 0x101}, {2, 0x102}, {3, 0x103},  {4, 0x104},  {5, 0x105},  {6, 0x106},  {7, 0x107},
    {8, 0x108}, {9, 0x109}, {10, 0x110}, {11, 0x111}, {12, 0x112}, {15, 0x115}, {32, 0x120},
};

constexpr uint16_t kFirstExaminedMode = 0x101;
constexpr uint16_t kLastExaminedMode = 0x200;
constexpr uint16_t kModeKeepMemory = 0x8000;

Screen screen;

bool TranslateSelector(uint16_t selector, uint16_t& mode) {
  for (const ModeSelector& entry : kModeSelectors) {
    if (entry.selector == selector) {
      mode = entry.vesa_mode;
      return true;
    }
  }
  return false;
}

// The geometry of the mode just set, from ModeInfo, and its row tables
// (rows 0..YRes inclusive).
void TakeScreenGeometry() {
  screen.width = ModeInfo.x_resolution;
  screen.height = ModeInfo.y_resolution;
  screen.bytes_per_line = ModeInfo.bytes_per_scan_line;
  screen.window_segment = ModeInfo.win_a_segment;
  // A granularity of 0 cannot position the window; the card then moves in 64 KiB steps.
  screen.granularity_kb = ModeInfo.win_granularity_kb != 0 ? ModeInfo.win_granularity_kb : 64;
  RowOffset.assign(size_t{screen.height} + 1, 0);
  RowBank.assign(size_t{screen.height} + 1, 0);
  for (uint32_t row = 0; row <= screen.height; ++row) {
    // With 640 bytes per line, row 102 starts at 65280 (bank 0, offset FF00h) and row 103 at 65920
    // (bank 1, offset 384), so a bank can end in the middle of a row.
    const uint32_t address = row * screen.bytes_per_line;
    RowOffset[row] = static_cast<uint16_t>(address);
    RowBank[row] = static_cast<uint16_t>(address >> 16);
  }
}

uint8_t* WindowByte(uint16_t offset) { return FarPtr(screen.window_segment, offset); }

void MapBank(uint16_t bank) {
  // Relies on BankCache being true: a stale value would skip the call and send the pixels to the
  // wrong bank.
  if (bank != BankCache) SetBank(bank);
}

// Calls copy(first index, column, count) for each part of a run of count
// pixels from column x whose columns, taken modulo 65536, lie on the screen.
template <typename Copy>
void ForEachVisiblePart(uint16_t x, uint32_t count, Copy&& copy) {
  if (x < screen.width) copy(0u, x, std::min<uint32_t>(count, screen.width - x));
  // A negative column arrives as a large number. For x = 65534 (-2), a count of 10 and a 640-pixel
  // screen, the first part is skipped, to_wrap is 2, and copy gets index 2, column 0, count 8.
  const uint32_t to_wrap = 0x10000u - x;
  if (count > to_wrap) copy(to_wrap, 0u, std::min<uint32_t>(count - to_wrap, screen.width));
}

// Calls move(window pointer, first index, count) for the pieces of a visible
// run on row y, each within one bank, with that bank mapped.
template <typename Move>
void ForEachBankPiece(uint16_t y, uint32_t column, uint32_t first, uint32_t count, Move&& move) {
  // The row must be on the screen, which the callers check first. At 640 bytes per line, all of
  // row 102 is moved as 256 bytes at offset FF00h of bank 0, then 384 bytes at offset 0 of bank 1.
  uint32_t address = (uint32_t{RowBank[y]} << 16) + RowOffset[y] + column;
  while (count > 0) {
    const uint32_t offset = address & 0xFFFF;
    const uint32_t piece = std::min<uint32_t>(count, 0x10000 - offset);
    MapBank(static_cast<uint16_t>(address >> 16));
    move(WindowByte(static_cast<uint16_t>(offset)), first, piece);
    address += piece;
    first += piece;
    count -= piece;
  }
}

}  // namespace

namespace graphics_internal {

const Screen& CurrentScreen() { return screen; }

void FillPixels(uint16_t x, uint16_t y, uint32_t count, uint8_t colour) {
  if (y >= screen.height) return;
  ForEachVisiblePart(x, count, [&](uint32_t first, uint32_t column, uint32_t visible) {
    ForEachBankPiece(y, column, first, visible, [&](uint8_t* window, uint32_t, uint32_t piece) {
      std::memset(window, colour, piece);
    });
  });
}

void WritePixels(uint16_t x, uint16_t y, std::span<const uint8_t> pixels) {
  if (y >= screen.height) return;
  ForEachVisiblePart(x, static_cast<uint32_t>(pixels.size()),
                     [&](uint32_t first, uint32_t column, uint32_t visible) {
                       ForEachBankPiece(y, column, first, visible,
                                        [&](uint8_t* window, uint32_t index, uint32_t piece) {
                                          // index counts from the start of the caller's run, so
                                          // pixels clipped off at the left are skipped in the
                                          // source too.
                                          std::memcpy(window, pixels.data() + index, piece);
                                        });
                     });
}

void ReadPixels(uint16_t x, uint16_t y, std::span<uint8_t> pixels) {
  // Cleared first because the parts off the screen are never visited below and must read as 0.
  std::fill(pixels.begin(), pixels.end(), 0);
  if (y >= screen.height) return;
  ForEachVisiblePart(x, static_cast<uint32_t>(pixels.size()),
                     [&](uint32_t first, uint32_t column, uint32_t visible) {
                       ForEachBankPiece(y, column, first, visible,
                                        [&](uint8_t* window, uint32_t index, uint32_t piece) {
                                          std::memcpy(pixels.data() + index, window, piece);
                                        });
                     });
}

void ResetScreen() {
  screen = Screen{};
  ModeInfo = VbeModeInfo{};
  VesaInfo = VbeControllerInfo{};
  RowOffset.clear();
  RowBank.clear();
}

}  // namespace graphics_internal

// --- the desktop object --------------------------------------------------------

void TGrafDesktop::Init(uint16_t selector_number, bool load_palette) {
  SetVideoMode(selector_number);
  // Comes after the mode, since a BIOS mode set normally loads its own default colours into the
  // DAC.
  if (load_palette) LoadDesktopPalette();
  palette_loaded = load_palette;
}

void TGrafDesktop::SetVideoMode(uint16_t selector_number) {
  if (!VesaPresent()) FatalError("MDWVision.TGrafDesktop: This video card does not support VESA!");
  uint16_t mode = 0;
  if (!TranslateSelector(selector_number, mode)) {
    FatalError("MDWVision.TGrafDesktop: Invalid video mode given (" + Hex(selector_number) + "h)!");
  }
  // Besides testing the mode, this fills ModeInfo, from which TakeScreenGeometry takes the size,
  // line length and window.
  if (!GetModeInfo(mode)) {
    FatalError("MDWVision.TGrafDesktop: This video card does not support mode " + Hex(mode) + "h!");
  }
  selector = selector_number;
  vesa_mode = mode;
  GetModeInfo(mode);
  // Bit 15 clear: the BIOS clears video memory. A refused set leaves the old
  // screen, so its geometry stays the one the primitives clip against.
  if (VbeSetMode(static_cast<uint16_t>(mode & ~kModeKeepMemory)) == kVbeSuccess)
    TakeScreenGeometry();
  BankCache = 0;
  // SetBank calls the BIOS even though BankCache already says 0; MapBank would skip the call and
  // leave the window wherever the mode set put it.
  SetBank(0);
}

// --- mode queries ----------------------------------------------------------------

bool VesaPresent() {
  const uint16_t result = VbeGetControllerInfo(VesaInfo);
  // Only 004Fh passes: 4Fh in the low byte means the function is supported, 0 in the high byte
  // that it succeeded. A result of 014Fh is therefore refused.
  return (result & 0xFF) == 0x4F && (result >> 8) == 0 &&
         std::memcmp(VesaInfo.signature, "VESA", 4) == 0;
}

bool GetModeInfo(uint16_t mode) { return VbeGetModeInfo(mode, ModeInfo) == kVbeSuccess; }

uint16_t BestVesaMode() {
  uint16_t best_mode = 0;
  uint16_t best_width = 0;
  uint8_t best_bits = 0;
  // A refused request leaves ModeInfo as it was: a mode already examined,
  // which cannot beat itself.
  for (uint32_t mode = kFirstExaminedMode; mode <= kLastExaminedMode; ++mode) {
    GetModeInfo(static_cast<uint16_t>(mode));
    // Width decides and depth breaks ties; height is not compared. An 800-wide mode of 8 bits
    // beats a 640-wide one of 16, and of two modes equal in both the lower number stays. The
    // result is a VESA mode number, not a selector for SetVideoMode.
    if (ModeInfo.x_resolution > best_width ||
        (ModeInfo.x_resolution == best_width && ModeInfo.bits_per_pixel > best_bits)) {
      best_mode = static_cast<uint16_t>(mode);
      best_width = ModeInfo.x_resolution;
      best_bits = ModeInfo.bits_per_pixel;
    }
  }
  // The scan leaves ModeInfo on the last mode that answered, so the winner is asked for again.
  if (best_mode != 0) GetModeInfo(best_mode);
  return best_mode;
}

// --- pixels and banks ------------------------------------------------------------

void SetBank(uint16_t bank) {
  // The BIOS counts window positions in granularity units: bank 3 is position 3 at 64 KiB
  // granularity but 3 * 64 / 4 = 48 at 4 KiB. The product is taken in 32 bits because it passes
  // 65535 from bank 1024 on.
  VbeSetWindow(0, static_cast<uint16_t>(uint32_t{bank} * 64 / screen.granularity_kb));
  BankCache = bank;
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  // Coordinates are unsigned, so -1 arrives as 65535 and this one test drops points beyond all
  // four edges.
  if (x >= screen.width || y >= screen.height) return;
  // The row's offset plus x may carry into the next bank.
  const uint32_t sum = uint32_t{RowOffset[y]} + x;
  // At 640 bytes per line, x = 300 on row 102 gives 65280 + 300 = 65580: bank 0 + 1, and offset 44
  // once cut to 16 bits.
  MapBank(static_cast<uint16_t>(RowBank[y] + (sum >> 16)));
  *WindowByte(static_cast<uint16_t>(sum)) = colour;
}

uint8_t GetPixel(uint16_t x, uint16_t y) {
  if (x >= screen.width || y >= screen.height) return 0;
  const uint32_t sum = uint32_t{RowOffset[y]} + x;
  MapBank(static_cast<uint16_t>(RowBank[y] + (sum >> 16)));
  return *WindowByte(static_cast<uint16_t>(sum));
}

void FillRow(uint16_t x, uint16_t y, uint32_t count, uint8_t colour) {
  graphics_internal::FillPixels(x, y, count, colour);
}

void WriteRow(uint16_t x, uint16_t y, std::span<const uint8_t> pixels) {
  graphics_internal::WritePixels(x, y, pixels);
}

void ReadRow(uint16_t x, uint16_t y, std::span<uint8_t> pixels) {
  graphics_internal::ReadPixels(x, y, pixels);
}

// --- start-up ----------------------------------------------------------------------

namespace {
// While interrupts are masked the timer tick cannot come in, and with it the cursor's redraw,
// which moves the bank window.
void MaskInterrupts() { DisableInterrupts(); }
void UnmaskInterrupts() { EnableInterrupts(); }
}  // namespace

void StartGraphicsDesktop() {
  graphics_internal::ResetScreen();
  graphics_internal::ResetPictureState();
  // The font and both palettes are only blanked here; their contents come later, from LoadFont and
  // the palette functions.
  DesktopFont = {};
  DesktopPalette = {};
  FadeWork = {};
  SetFont(&DesktopFont);
  SetColor(0);
  TextBeforeHook = MaskInterrupts;
  TextAfterHook = UnmaskInterrupts;
  BankCache = 0;
  FadeDelay = 3;
  DesignPack.Init(ProgramDir() + "DESIGN.PAK");
}
