#pragma once
// The graphics desktop: VESA 256-colour screens drawn through the one 64 KiB
// bank window at A000h, the DAC palette with its fades, and the drawing
// primitives (pixels, lines, boxes, circles, 8x16 text in 9-pixel cells).
//
// All drawing state is global, as on the real machine there is one screen;
// a TGrafDesktop only remembers the mode it set. Points off the screen are
// dropped by every primitive.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "packs/pack.h"
#include "platform/video/video.h"

// The mode selectors the screens use (Init and SetVideoMode take these).
constexpr uint16_t kSelector640x480 = 1;
constexpr uint16_t kSelector800x600 = 3;
constexpr uint16_t kSelector1024x768 = 5;

// BankCache when the mapped bank is not known (the next access maps again).
constexpr uint16_t kBankUnknown = 0xFFFF;

using Palette = std::array<uint8_t, 768>;  // 256 x red, green, blue; 6-bit DAC values
using Font = std::array<uint8_t, 4096>;    // 256 characters x 16 rows, bit 7 leftmost
using TextHook = void (*)();
// A palette index to palette index function (mapped text, mapped pictures, tiles).
using PixelMap = uint8_t (*)(uint8_t index);

struct TGrafDesktop {
  // Sets the mode (clearing the screen) and, when asked, the standard palette.
  void Init(uint16_t selector, bool load_palette);
  // Stops the program when VESA is missing, the selector is unknown or the
  // card lacks the mode; builds the row tables and maps bank 0.
  void SetVideoMode(uint16_t selector);

  uint16_t selector = 0;
  uint16_t vesa_mode = 0;
  bool palette_loaded = false;
};

// --- mode queries ---------------------------------------------------------------

// The mode information block of the last mode asked about; after Init it
// describes the current mode.
extern VbeModeInfo ModeInfo;
// The controller information block, filled by VesaPresent (total memory at offset 18).
extern VbeControllerInfo VesaInfo;
// The screen size as ModeInfo gives it.
inline uint16_t XRes() { return ModeInfo.x_resolution; }
inline uint16_t YRes() { return ModeInfo.y_resolution; }

bool VesaPresent();
bool GetModeInfo(uint16_t mode);
// The mode with the largest width (then depth) among 101h..200h; ModeInfo
// then describes it. 0 when no mode answers.
uint16_t BestVesaMode();

// --- pixels and banks ------------------------------------------------------------

// Per screen row 0..YRes of the mode set last: the low 16 bits of the row's
// linear address and its 64 KiB bank.
extern std::vector<uint16_t> RowOffset;
extern std::vector<uint16_t> RowBank;
// The bank mapped into the window; kBankUnknown after someone else mapped one.
extern uint16_t BankCache;

void PutPixel(uint16_t x, uint16_t y, uint8_t colour);
// 0 for a point off the screen (nothing is read there).
uint8_t GetPixel(uint16_t x, uint16_t y);
void SetBank(uint16_t bank);

// Runs of pixels from (x, y) rightwards, moved through the window a bank at a
// time; each gives exactly what PutPixel or GetPixel point by point would.
void FillRow(uint16_t x, uint16_t y, uint32_t count, uint8_t colour);
void WriteRow(uint16_t x, uint16_t y, std::span<const uint8_t> pixels);
// 0 for points off the screen.
void ReadRow(uint16_t x, uint16_t y, std::span<uint8_t> pixels);

// --- drawing in the current colour -------------------------------------------------

void SetColor(uint16_t colour);
uint16_t GetColor();
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void HLine(int16_t x1, int16_t y, int16_t x2);
void VLine(int16_t x, int16_t y1, int16_t y2);
// The outline drawn has radius radius - 1; radius 1 is the centre alone.
void Circle(int16_t x, int16_t y, int16_t radius);
// Every pixel of columns x1 .. x2 - 1 and rows y1 .. y2 - 1 that lies on the
// screen becomes 255 - itself: the look of the progress bars.
void InvertPixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// --- text: character n (from 1) covers columns x + 9n .. x + 9n + 7 --------------------

// The system font, loaded from DESIGN.PAK item 3 at start-up.
extern Font DesktopFont;
// DESIGN.PAK, opened by the desktop's start-up and left open.
extern TPack DesignPack;
extern TextHook TextBeforeHook;
extern TextHook TextAfterHook;

void SetFont(const Font* font);
// Reads 4096 bytes of DESIGN.PAK item item; stops the program when the item is shorter.
void LoadFont(uint8_t item, Font& destination);
void DrawText(int16_t x, int16_t y, std::string_view text);
void DrawTextCentred(int16_t y, std::string_view text);
// Each pixel under a set font bit becomes map(the pixel there). No text hooks.
void DrawTextMapped(int16_t x, int16_t y, std::string_view text, PixelMap map);
// Clears old's set bits in background, then draws new's in the current
// colour; the shorter text is padded with spaces. No text hooks.
void ReplaceText(int16_t x, int16_t y, uint8_t background, std::string_view old_text,
                 std::string_view new_text);

// --- palette -------------------------------------------------------------------------

// The standard palette, built by LoadDesktopPalette.
extern Palette DesktopPalette;
extern Palette FadeWork;
// Milliseconds of pause after each fade step.
extern uint16_t FadeDelay;

void SetPalette(const Palette& palette);
void GetPalette(Palette& palette);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void BlackPalette();
// A grey ramp in all 256 entries: entry i is i div 4 in red, green and blue.
void GreyPalette();
// From black up to target, one step of 1 per component per vertical retrace.
void FadeIn(const Palette& target);
// From the DAC's palette down to black.
void FadeOut();
void LoadDesktopPalette();
// Returns at the start of the next vertical retrace.
void WaitRetrace();

// --- start-up ---------------------------------------------------------------------------

// The desktop unit's start: clears its state, sets the text hooks that mask
// interrupts, and opens ProgramDir + "DESIGN.PAK".
void StartGraphicsDesktop();
