#pragma once
// The video BIOS (interrupt 10h) and the VESA BIOS Extensions of the virtual
// PC, as named functions with the BIOS meaning. What a front end shows of the
// card is in video_frame.h.
//
// The card is a VGA with 2 MiB of video memory behind a 64 KiB window at
// A000h. Text modes keep their characters in conventional memory at B800h;
// the BIOS data area at 0040h holds the mode, geometry and cursor as a real
// BIOS keeps them (0049h mode, 004Ah columns, 004Ch page size, 0050h cursor,
// 0060h cursor shape, 0084h rows - 1, 0085h character height).
#include <cstdint>
#include <span>

// --- interrupt 10h ------------------------------------------------------------

// Function 00h. Bit 7 of the mode keeps video memory as it is. Supported:
// text modes 00h-03h (40 or 80 columns, 25 rows of 8x16) and mode 13h
// (320x200, 256 colours); other numbers are ignored, as the BIOS does.
void VideoSetMode(uint8_t mode);
// Function 0Fh: the current mode (0049h; 62h while a VESA mode is set).
uint8_t VideoGetMode();
// Function 01h: cursor start and end scan lines as CGA numbers them (0..7);
// bit 5 of the start line hides the cursor.
void VideoSetCursorShape(uint8_t start_line, uint8_t end_line);
// Function 02h and 03h. Row and column from 0. The hardware cursor follows
// page 0 only when page 0 is the active page.
void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
struct VideoCursor {
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t start_line = 0;
  uint8_t end_line = 0;
};
VideoCursor VideoGetCursor(uint8_t page);
// Function 1003h: true makes attribute bit 7 blink, false gives bright backgrounds.
void VideoSetBlink(bool enabled);
// Functions 1000h and 1007h: attribute controller palette registers 0..15.
void VideoSetPaletteRegister(uint8_t index, uint8_t value);
uint8_t VideoGetPaletteRegister(uint8_t index);
// Functions 1010h and 1015h: one DAC entry, 6-bit components.
void VideoSetDacRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void VideoGetDacRegister(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
// Function 12h, BL = 30h: scan lines for the next text mode set (200, 350 or
// 400; this card shows every text mode on 400 lines). Returns false for other counts.
bool VideoSelectScanLines(uint16_t scan_lines);
// Function 1110h: loads count glyphs of bytes_per_glyph rows, starting at
// character first, into font block 0..7. In a text mode the character height
// becomes bytes_per_glyph and the rows are recalculated (400 / height).
void VideoLoadCharacterSet(std::span<const uint8_t> glyphs, uint8_t bytes_per_glyph, uint16_t first,
                           uint16_t count, uint8_t block);
// Functions 1112h and 1114h: the ROM 8x8 set (50 rows) and 8x16 set (25 rows).
void VideoLoadRomFont8x8(uint8_t block);
void VideoLoadRomFont8x16(uint8_t block);
// Function 1130h, BH = 03h (8x8) and 06h (8x16): where the ROM sets lie.
struct VideoFarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
VideoFarPointer VideoRomFont(uint8_t bytes_per_glyph);

// --- VESA BIOS Extensions (interrupt 10h, AH = 4Fh) ---------------------------

constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

#pragma pack(push, 1)
// Function 00h: the controller information block, VBE 1.2 layout.
struct VbeControllerInfo {
  char signature[4] = {};         // "VESA"
  uint16_t version = 0;           // BCD, 0102h
  uint32_t oem_string = 0;        // far pointer (segment in the high word)
  uint32_t capabilities = 0;      // bit 0 clear: the DAC is 6 bits wide
  uint32_t video_modes = 0;       // far pointer to mode numbers, FFFFh at the end
  uint16_t total_memory_64k = 0;  // video memory in 64 KiB units
  uint8_t reserved[236] = {};
};
static_assert(sizeof(VbeControllerInfo) == 256);

// Function 01h: the mode information block, VBE 1.2 layout.
struct VbeModeInfo {
  uint16_t mode_attributes = 0;  // bit 0 supported, 1 extended info, 3 colour, 4 graphics
  uint8_t win_a_attributes = 0;  // bit 0 exists, 1 readable, 2 writable
  uint8_t win_b_attributes = 0;
  uint16_t win_granularity_kb = 0;
  uint16_t win_size_kb = 0;
  uint16_t win_a_segment = 0;
  uint16_t win_b_segment = 0;
  uint32_t win_func_ptr = 0;  // no far-call entry: use function 05h
  uint16_t bytes_per_scan_line = 0;
  uint16_t x_resolution = 0;
  uint16_t y_resolution = 0;
  uint8_t x_char_size = 0;
  uint8_t y_char_size = 0;
  uint8_t number_of_planes = 0;
  uint8_t bits_per_pixel = 0;
  uint8_t number_of_banks = 0;
  uint8_t memory_model = 0;  // 4 packed pixel, 6 direct colour
  uint8_t bank_size_kb = 0;
  uint8_t number_of_image_pages = 0;
  uint8_t reserved_one = 1;
  uint8_t red_mask_size = 0;
  uint8_t red_field_position = 0;
  uint8_t green_mask_size = 0;
  uint8_t green_field_position = 0;
  uint8_t blue_mask_size = 0;
  uint8_t blue_field_position = 0;
  uint8_t reserved_mask_size = 0;
  uint8_t reserved_field_position = 0;
  uint8_t direct_color_mode_info = 0;
  uint8_t reserved[216] = {};
};
static_assert(sizeof(VbeModeInfo) == 256);
#pragma pack(pop)

// Each returns AX as the BIOS leaves it: kVbeSuccess or kVbeFailed.
uint16_t VbeGetControllerInfo(VbeControllerInfo& info);
uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info);
// Function 02h. Bit 15 keeps video memory; numbers below 100h are VGA modes.
uint16_t VbeSetMode(uint16_t mode);
// Function 03h.
uint16_t VbeGetMode(uint16_t& mode);
// Function 05h, BH = 00h and 01h: window A (window 0) position in granularity
// units (64 KiB). Window B does not exist.
uint16_t VbeSetWindow(uint8_t window, uint16_t position);
uint16_t VbeGetWindow(uint8_t window, uint16_t& position);
