/*
 * Builds the list of screens and holds the code that draws each one. The list's user checks an
 * entry's packs, calls its draw function on the running machine and saves what the screen then
 * shows, so a drawer has to leave its finished picture standing. The desktop object, the settings,
 * the current font and the video state outlast a drawer. A drawer therefore sets the mode, palette
 * or flags it depends on instead of trusting what the previous one left. Pack items reach the
 * screen through the program's readers or, for raw bytes, through ReadItem.
 */
#include "tools/contactsheet/sheets.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "graphics/title.h"
#include "platform/dos/dos.h"
#include "platform/input/mouse.h"
#include "platform/machine/clock.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/messagepage.h"

namespace contact_sheet {

namespace {

// Pixel data starts after this many bytes, 782, of which 768 are 256 palette entries of three
// bytes.
constexpr uint32_t kGfxHeaderAndPalette = 14 + 768;

// Shared by the drawers; each Init call chooses the mode anew, so no drawer may count on the mode
// of an earlier one.
TGrafDesktop desktop;

// The mode a screen takes when the card has at least 1 MiB (as the score,
// piano and authors screens choose).
uint16_t LargeScreen() {
  // The result is not needed here, but the call has to come before VesaInfo is read. The memory is
  // counted in units of 64 KiB, so 16 units are 1 MiB; 1024x768 in 256 colours takes 12 of them.
  VesaPresent();
  return VesaInfo.total_memory_64k >= 16 ? kSelector1024x768 : kSelector800x600;
}

void GreyRamp() {
  Palette grey{};
  // Three bytes make an entry, and the division by 4 brings 0 to 255 down to the DAC's 0 to 63.
  // Bytes 600 to 602 belong to entry 200 and all become 50.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i / 3 / 4);
  SetPalette(grey);
}

// The bytes of a pack item from skip on; stops like a reader when it is short.
std::vector<uint8_t> ReadItem(TPack& pack, int32_t item, uint32_t skip, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  pack.Seekto(item);
  uint32_t position = 0;
  uint32_t got = 0;
  const int32_t size = pack.ItemSize[static_cast<size_t>(item)];
  // The order of the tests matters: a negative size is caught before the cast could turn it into a
  // huge one, and the seek must succeed before the read. A read that succeeds but delivers fewer
  // bytes than asked also counts as a failure.
  if (size < 0 || static_cast<uint32_t>(size) < skip + count ||
      DosSeek(pack.PackFile,
              pack.ItemOffset[static_cast<size_t>(item)] + static_cast<int32_t>(skip),
              kDosSeekStart, position) != kDosOk ||
      DosRead(pack.PackFile, bytes.data(), count, got) != kDosOk || got != count) {
    // The message names the item and the pack because main prints the last console line beside the
    // failed screen.
    FatalError("orbandel-contactsheet: item " + Decimal(item) + " of " + pack.PackName +
               " is shorter than its reader expects!");
  }
  return bytes;
}

// Leaves colour as the current drawing colour, so a caller that goes on drawing has to set its
// own.
void Fill(uint8_t colour) {
  SetColor(colour);
  for (int y = 0; y < YRes(); ++y) HLine(0, static_cast<int16_t>(y), static_cast<int16_t>(XRes()));
}

// The item is chosen by UsePackItem, while label only supplies the file name handed to the reader.
// UseOwnFiles must follow the drawing, so that later reads are not still directed at the pack
// item.
void ShowOrbandelItem(uint8_t item, const char* label, uint16_t x, uint16_t y) {
  TShowGraphics pictures;
  UsePackItem(item);
  pictures.ShowGfx(ProgramDir() + label, x, y, true);
  UseOwnFiles();
}

// The screen with its strip has to stand before the progress is drawn on it. The percentage is
// passed as a part of 100, so 50 gives a half-filled strip.
void Title(double percent, uint8_t strip) {
  TitleScreen(true, strip);
  TitleProgress(percent, 100);
}

// The style pack and the background flag are set before the page is opened. The flag is written
// even where it may already be true, because Lettering turns it off and the setting outlasts a
// sheet.
void MessagePageIn(const char* style, double factor) {
  OpenStylePack(style, factor);
  settings.message_background = true;
  OpenMessagePage(150, 30);
  MessageLine("error loading module file!");
  MessageLine("(space_debris.mod)");
  MessageLine("");
  MessageLine("unknown module format");
  MessageLineLeft("Press any key...");
  RevealMessagePage();
}

// The background is off so that the sheet needs just its style pack and not ORBANDEL.PAK. The
// first seven lines together hold every printable ASCII character except the space.
void Lettering(const char* style, double factor) {
  OpenStylePack(style, factor);
  settings.message_background = false;
  OpenMessagePage(30, 55);
  for (const char* line :
       {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "abcdefghijklm", "nopqrstuvwxyz", "0123456789",
        "!\"#$%&'()*+,-./:;", "<=>?@[\\]^_`{|}~", "Orbandel Player"}) {
    MessageLine(line);
  }
  RevealMessagePage();
}

// ShowPcx takes the open pack file with the item's offset and size, so this item goes without the
// UsePackItem and UseOwnFiles pair.
void AuthorsPcx() {
  desktop.Init(LargeScreen(), true);
  OrbandelPack.Seekto(2);
  TShowGraphics pictures;
  pictures.ShowPcx(OrbandelPack.PackFile, OrbandelPack.ItemOffset[2], OrbandelPack.ItemSize[2],
                   kCentred, kCentred, kPcxFade, true);
}

// The 3D bars background: the BIOS's 320x200 mode in grey, the item's first 64000 pixels.
void BarsBackground() {
  // Read before the mode changes, so a short item stops the drawing with the old screen intact.
  // The item must hold 782 + 64512 = 65294 bytes, although 320 by 200 pixels use just 64000.
  const std::vector<uint8_t> pixels = ReadItem(OrbandelPack, 4, kGfxHeaderAndPalette, 64512);
  VideoSetMode(0x13);
  // Setting a BIOS mode loads its default palette, so the grey ramp has to come afterwards.
  GreyRamp();
  std::memcpy(FarPtr(0xA000, 0), pixels.data(), 64000);
}

// The score's note head: the 6x6 mask large, then heads on a staff as the
// score draws them (top-left cell at x - 2, y - 3), upright and turned.
void NoteGlyph() {
  std::vector<uint8_t> mask = ReadItem(OrbandelPack, 7, 0, 36);
  // The value 254 marks a cell that is not drawn. Forcing it on the last cell keeps the bottom
  // right corner of an upright head empty, and the top left corner of a turned one.
  mask[35] = 254;
  desktop.Init(kSelector640x480, true);
  Fill(80);
  SetColor(0);
  // Each mask cell becomes a block of 24 by 24 pixels. Cell 8 is column 2 of row 1 and covers x 88
  // to 111 and y 84 to 107.
  for (int cell = 0; cell < 36; ++cell) {
    if (mask[static_cast<size_t>(cell)] == 254) continue;
    for (int y = 0; y < 24; ++y) {
      HLine(static_cast<int16_t>(40 + cell % 6 * 24), static_cast<int16_t>(60 + cell / 6 * 24 + y),
            static_cast<int16_t>(40 + cell % 6 * 24 + 23));
    }
  }
  for (int line = 0; line < 5; ++line) HLine(260, static_cast<int16_t>(100 + line * 10), 600);
  for (int note = 0; note < 12; ++note) {
    const int x = 280 + note * 26;
    // A step of 5 is half the distance between staff lines, so heads fall on lines and between
    // them in turn. Heads 0 to 5 climb from y 125 to 100, and the added 30 makes heads 6 to 11
    // repeat those heights.
    const int y = 125 - note * 5 + (note > 5 ? 30 : 0);
    const bool turned = note % 2 == 1;
    for (int cell = 0; cell < 36; ++cell) {
      // Reading the cells backwards turns the head by 180 degrees: cell 0 takes cell 35, cell 1
      // takes cell 34.
      const int source = turned ? 35 - cell : cell;
      if (mask[static_cast<size_t>(source)] == 254) continue;
      PutPixel(static_cast<uint16_t>(x - 2 + cell % 6), static_cast<uint16_t>(y - 3 + cell / 6), 0);
    }
  }
}

void Piano() {
  desktop.Init(LargeScreen(), true);
  // Keyboards stand 70 lines apart from y = 100. Nine of them start no lower than 660 of 768
  // lines, seven no lower than 520 of 600.
  const int keyboards = XRes() >= 1024 ? 9 : 7;
  // Twelve banks of 64 KiB are 786432 bytes, exactly 1024 by 768 pixels. The bank has to be
  // selected before the window at A000h is filled.
  for (uint16_t bank = 0; bank < 12; ++bank) {
    SetBank(bank);
    std::memset(FarPtr(0xA000, 0), 255, 0x10000);
  }
  const auto keyboard_x = static_cast<uint16_t>((XRes() - 740) / 2);
  TShowGraphics pictures;
  for (int n = 1; n <= keyboards; ++n) {
    UsePackItem(8);
    // Pixels 0 to 255 shrink to colours 0 to 63: 128 becomes 32 and 255 becomes 63.
    pictures.ShowGfxMapped("PIANOK.GFX", keyboard_x, static_cast<uint16_t>(70 * n + 30), true,
                           [](uint8_t p) { return static_cast<uint8_t>((p / 4) & 63); });
    UseOwnFiles();
  }
  // Colour number and level are the same, so a mapped key pixel of 32 gets grey level 32. This
  // comes last, to replace the palette in force while the keyboards were drawn.
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    SetPaletteEntry(level, level, level, level);
  }
}

void SurveyTile() {
  desktop.Init(kSelector800x600, true);
  GreyRamp();
  // Halving the index darkens the tile under the grey ramp: pixel 200 uses entry 100, whose level
  // is 25 instead of 50.
  TilePicture(0, 0, XRes(), YRes(), 9,
              [](uint8_t index) { return static_cast<uint8_t>((index >> 1) & 0x7F); });
}

void ScopeTile() {
  desktop.Init(kSelector640x480, true);
  GreyRamp();
  // The index passes unchanged, so this tile uses the full grey ramp.
  TilePicture(0, 0, XRes(), YRes(), 10, [](uint8_t index) { return index; });
}

void Deck() {
  desktop.Init(kSelector800x600, true);
  // Centres an area of 280 by 41 pixels; at 800x600 its corner is at 260, 279.
  ShowOrbandelItem(17, "12.GFX", static_cast<uint16_t>((XRes() - 280) / 2),
                   static_cast<uint16_t>((YRes() - 41) / 2));
}

// The 80x25 exit screen in the exit screen's own font.
void ExitScreen() {
  // 4000 bytes are 80 by 25 cells of a character and an attribute, already in the layout of text
  // memory at B800h.
  const std::vector<uint8_t> cells = ReadItem(OrbandelPack, 18, 0, 4000);
  Font font{};
  LoadFont(1, font);
  VideoSetMode(3);
  // Must follow the mode change, because setting a text mode brings back the ROM font.
  VideoLoadCharacterSet(font, 16, 0, 256, 0);
  std::memcpy(FarPtr(0xB800, 0), cells.data(), cells.size());
  VideoSetCursorPosition(0, 22, 0);
}

// Both fonts of DESIGN.PAK, every character in a grid of 32 by 8.
void Fonts() {
  desktop.Init(kSelector640x480, true);
  Font exit_font{};
  LoadFont(1, exit_font);
  LoadFont(3, DesktopFont);
  const Font* fonts[] = {&DesktopFont, &exit_font};
  for (int block = 0; block < 2; ++block) {
    // The label is written in the desktop font for both blocks, so it stays readable whatever the
    // font shown below it looks like.
    SetFont(&DesktopFont);
    SetColor(14);
    DrawText(0, static_cast<int16_t>(10 + block * 230),
             block == 0 ? "item 3: graphics text" : "item 1: exit screen");
    SetFont(fonts[block]);
    SetColor(15);
    for (int c = 0; c < 256; ++c) {
      const char character[] = {static_cast<char>(c), 0};
      // Character 65 is column 1 of row 2, which puts it at x 30, y 84 in the first block. The
      // explicit length of 1 lets character 0 through instead of ending the text.
      DrawText(static_cast<int16_t>(20 + c % 32 * 19 - 9),
               static_cast<int16_t>(40 + block * 230 + c / 32 * 22),
               std::string_view(character, 1));
    }
  }
  // SetFont received the address of exit_font, which ends with this function; the current font
  // must point at the lasting DesktopFont again before the next sheet draws.
  SetFont(&DesktopFont);
}

void SecondAuthors() {
  desktop.Init(LargeScreen(), true);
  TShowGraphics pictures;
  UsePackFileItem(DesignPack, 6);
  pictures.ShowGfx(ProgramDir() + "AUTHORS.GFX", kCentred, kCentred, true);
  UseOwnFiles();
  OpenStylePack("oldstyle", 1.0);
  // The name is placed from the middle of the screen, so it keeps its distance to the centred
  // picture in both modes: y is 400 of 600 lines or 484 of 768.
  DrawStyleTextCentred(static_cast<uint16_t>(YRes() / 2 + 100), "Brightfold Sound Lab");
}

// The cursor as the deck shows it (its 255s as 250, its 146s transparent),
// over the deck, and a copy eight times the size.
void MouseCursor() {
  std::vector<uint8_t> bytes = ReadItem(DesignPack, 8, 0, 1024);
  CursorImage image{};
  for (size_t i = 0; i < image.size(); ++i) {
    image[i] = bytes[i] == 255 ? 250 : bytes[i] == 146 ? 0 : bytes[i];
  }
  // The sheet asks for DESIGN.PAK alone, so the deck is drawn only if the other pack is open; a
  // plain fill stands in otherwise.
  if (OrbandelPack.is_open) {
    Deck();
  } else {
    desktop.Init(kSelector800x600, true);
    Fill(7);
  }
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      // The image is stored with its bottom row first, so the top row on the screen takes bytes
      // 992 to 1023.
      const uint8_t pixel = image[static_cast<size_t>((31 - row) * 32 + column)];
      if (pixel == 0) continue;
      SetColor(pixel);
      for (int y = 0; y < 8; ++y) {
        HLine(static_cast<int16_t>(20 + column * 8), static_cast<int16_t>(20 + row * 8 + y),
              static_cast<int16_t>(27 + column * 8));
      }
    }
  }
  // The mouse comes after the mode and the picture, so the cursor is drawn over the finished
  // screen. It stays visible on return for the screenshot; main hides it after saving.
  MouseStart();
  MouseReset();
  SetCursorImage(image);
  SetMouseRatio(5, 5);
  MouseSetPosition(static_cast<uint16_t>(XRes() + 140), static_cast<uint16_t>(YRes() + 100));
  // Two timer ticks: the first draws the cursor, the next sees it in place.
  WaitUntil(MachineNow() + 120 * pc::kNanosecondsPerMillisecond);
}

}  // namespace

// Entries run in this order on one machine. A new entry needs a file name of its own, since all go
// into one folder, and must list each pack it cannot draw without, since main skips an entry only
// by that list.
std::vector<Sheet> Sheets() {
  const std::string kOrbandel = "ORBANDEL.PAK";
  const std::string kDesign = "DESIGN.PAK";
  const std::string kOld = "OLDSTYLE.PAK";
  const std::string kNew = "NEWSTYLE.PAK";
  return {
      {"title-000.png",
       {kOrbandel},
       "title screen, progress 0%",
       [] { Title(0, kTitleStripReading); }},
      {"title-050.png",
       {kOrbandel},
       "title screen, progress 50%",
       [] { Title(50, kTitleStripReading); }},
      {"title-100.png",
       {kOrbandel},
       "title screen, progress 100%",
       [] { Title(100, kTitleStripReading); }},
      {"message-oldstyle.png",
       {kOrbandel, kOld},
       "load error message page, old style, background on",
       [] { MessagePageIn("oldstyle", 1.0); }},
      {"message-newstyle.png",
       {kOrbandel, kNew},
       "load error message page, new style, background on",
       [] { MessagePageIn("newstyle", 1.5); }},
      {"orbandel-01-title.png",
       {kOrbandel},
       "ORBANDEL.PAK 1: title picture",
       [] {
         desktop.Init(kSelector640x480, true);
         ShowOrbandelItem(1, "ORBANDEL.GFX", 0, 0);
       }},
      {"orbandel-02-authors.png",
       {kOrbandel},
       "ORBANDEL.PAK 2: authors picture (PCX, faded in)",
       AuthorsPcx},
      {"orbandel-03-message-background.png",
       {kOrbandel},
       "ORBANDEL.PAK 3: message background, doubled, grey",
       [] {
         // No text is written to this page, so no style pack is opened or listed.
         settings.message_background = true;
         OpenMessagePage(0, 0);
         RevealMessagePage();
       }},
      {"orbandel-04-bars-background.png",
       {kOrbandel},
       "ORBANDEL.PAK 4: 3D bars background, 320x200 grey",
       BarsBackground},
      {"orbandel-05-strip.png",
       {kOrbandel},
       "ORBANDEL.PAK 5: progress strip (reading), at 50%",
       [] { Title(50, kTitleStripReading); }},
      {"orbandel-06-strip.png",
       {kOrbandel},
       "ORBANDEL.PAK 6: progress strip (batch add), at 50%",
       [] { Title(50, kTitleStripBatchAdd); }},
      {"orbandel-07-note.png",
       {kOrbandel},
       "ORBANDEL.PAK 7: note head mask, large and on a staff",
       NoteGlyph},
      {"orbandel-08-piano.png",
       {kOrbandel},
       "ORBANDEL.PAK 8: piano keyboards as the piano mode maps them",
       Piano},
      {"orbandel-09-survey-tile.png",
       {kOrbandel},
       "ORBANDEL.PAK 9: survey background, tiled, halved",
       SurveyTile},
      {"orbandel-10-scope-tile.png",
       {kOrbandel},
       "ORBANDEL.PAK 10: oscilloscope background, tiled",
       ScopeTile},
      {"orbandel-17-deck.png",
       {kOrbandel},
       "ORBANDEL.PAK 17: deck at 800x600 with its palette",
       Deck},
      {"orbandel-18-exit.png",
       {kOrbandel, kDesign},
       "ORBANDEL.PAK 18: exit screen in DESIGN.PAK font 1",
       ExitScreen},
      {"design-fonts.png", {kDesign}, "DESIGN.PAK 3 and 1: the two fonts", Fonts},
      {"design-06-authors.png",
       {kDesign, kOld},
       "DESIGN.PAK 6: second authors picture with the maker's name",
       SecondAuthors},
      {"design-08-cursor.png",
       {kDesign},
       "DESIGN.PAK 8: mouse cursor over the deck, and eight times the size",
       MouseCursor},
      {"lettering-oldstyle.png",
       {kOld},
       "OLDSTYLE.PAK: the alphabet, factor 1.0",
       [] { Lettering("oldstyle", 1.0); }},
      {"lettering-newstyle.png",
       {kNew},
       "NEWSTYLE.PAK: the alphabet, factor 1.5",
       [] { Lettering("newstyle", 1.5); }},
  };
}

}  // namespace contact_sheet
