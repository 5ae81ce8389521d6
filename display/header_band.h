#pragma once
// The screen furniture the graphics display modes share: the header band with
// the product title across the top of the screen, the compact three-line
// information panel about the playing module (BARS, LINES, PIANO), and the
// quit-armed looks behind the shell's ArmMode and DisarmMode hooks. All of it
// is drawn through the graphics desktop in the standard palette's colours,
// with every value taken from the engine's queries and the shell's state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// --- the header band ---------------------------------------------------------------

// The band's two colours of the standard palette: the light one (54, 55, 46)
// and the red one (60, 20, 20). The header setting RED makes them trade places.
constexpr uint8_t kHeaderLight = 80;
constexpr uint8_t kHeaderRed = 12;
// Screen rows the band covers from the top, and the title's top row.
constexpr uint16_t kHeaderRows = 20;
constexpr int16_t kHeaderTitleY = 3;

// The band colour the screen shows for band_colour: 80 and 12 exchanged when
// the header setting is RED, any other colour as given.
uint8_t HeaderBandColour(uint8_t band_colour);

// Maps bank 0, fills the first 20 screen rows with the band colour (as
// HeaderBandColour gives it) and centres the header title on y = 3 in
// text_colour, which stays the current colour.
void DrawHeader(uint8_t band_colour, uint8_t text_colour);
// The band in the header setting's colour (12 for RED, else 80), title in 0.
void DrawNormalHeader();

// --- the compact information panel ---------------------------------------------------

// Values are drawn in this colour (62, 63, 54).
constexpr uint8_t kPanelValueColour = 87;
// Slots 1..14, one per field, each holding the text last drawn there.
constexpr uint8_t kPanelSlots = 14;

// The panel's three label lines, drawn from x = 0 at y = 40, 60 and 80.
inline constexpr std::string_view kPanelLabelLines[3] = {
    "Module                     Pattern           Speed        File Size         ",
    "Author                       Order           Tempo        Conv Used         ",
    "  Time                         Row          Volume         GUS Used         ",
};

enum class PanelAlign : uint8_t { kLeft, kRight };

// Makes DesktopFont current, draws the label lines in the current colour, then
// the band with DrawHeader(80, background). The fields are later erased to
// background, which the panel remembers.
void DrawInfoPanel(uint8_t background);

// With full true: forgets every slot's text and draws the fields that stay
// fixed while a module plays (module, author, file size, conv used, GUS
// used). Always: order, row, pattern, speed, tempo, volume, time. A mode
// calls it with true right after DrawInfoPanel, then with false per frame.
void UpdateInfoPanel(bool full);

// One field: text padded with spaces to width (never cut) on the side the
// alignment says, drawn in colour 87 with ReplaceText over the slot's old
// text at x = 9 * column - 27, y = 20 * line - 20, and kept in the slot.
// Lines 3, 4, 5 are the panel's y = 40, 60, 80; the text's first character
// sits in the cell whose left pixel is 9 * (column - 2).
void PanelField(uint8_t slot, uint8_t column, uint8_t line, std::size_t width,
                std::string_view text, PanelAlign alignment);

// The text last drawn in slot (1..14), padded as drawn; "" after a full
// refresh and for a slot number out of range.
const std::string& PanelSlotText(uint8_t slot);

// --- quit-armed looks (the shell's ArmMode and DisarmMode hooks) ----------------------
// The shell reads the whole DAC palette before ArmMode and writes it back
// after DisarmMode.

// BARS and LINES: the band takes the other header colour with a black title,
// and DrawNormalHeader takes it back.
void HeaderSwapArmMode();
void HeaderSwapDisarmMode();

// GBARS, FREQC, VOLC, SCORE, HLINE, PIANO, SCOPE and DECK: every entry of the
// palette the shell saved at arming is written back, entry by entry, with its
// green and blue at a quarter, so whatever the mode shows turns reddish. Its
// undo is the shell's own palette restore: these modes have no DisarmMode.
void RedTintArmMode();
