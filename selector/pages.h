#pragma once
// Message pages as data (the lettering, the layout and the lines in order),
// and showing one on the graphics screen until a key. The pages of module
// facts and module totals are built here, as the database viewer and the
// shell's information screens both show them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "selector/database.h"
#include "selector/dir_entry.h"

// The lettering a message page is drawn in; kCurrent keeps the style pack
// that is open.
enum class PageStyle : uint8_t { kOldStyle, kNewStyle, kCurrent };

struct MessagePageLine {
  // kRestart takes no text: the next lines are drawn from the page's top again.
  enum class Place : uint8_t { kCentred, kLeft, kAt, kRestart };
  Place place = Place::kCentred;
  int16_t x = 0;  // kAt only
  int16_t y = 0;
  std::string text;
};

// A message page: the style, Top and LineHeight, whether it is revealed
// before its lines are drawn, and its lines in order.
struct MessagePage {
  PageStyle style = PageStyle::kOldStyle;
  uint16_t top = 30;
  uint16_t line_height = 30;
  bool revealed_first = false;
  std::vector<MessagePageLine> lines;

  void Centred(std::string text);
  void Left(std::string text);
  void At(int16_t x, int16_t y, std::string text);
};

// Opens the style pack of the lettering.
void SelectPageStyle(PageStyle style);
// Selects the page's style and opens the page (revealed at once when it asks).
void OpenPageOf(const MessagePage& page);
// Draws the page's lines on the open page, then reveals it unless it was
// revealed first.
void DrawPageLines(const MessagePage& page);
// Both: selects the style, opens the page, draws its lines and reveals it.
void ShowMessagePage(const MessagePage& page);
// Shows the page, waits for a key (which is dropped), then delay_after_key_ms
// more, and closes the page.
void ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms);

// The card memory rounded up to whole 256 KiB, in kilobytes.
uint32_t CardMemoryToPlay(uint32_t card_bytes);

// One module's facts (old style, Top 30, LineHeight 30): the title, the
// author unless empty, the playing time, the figures of info, then the two
// credit lines after two empty lines (three without an author).
MessagePage ModuleFactsPage(std::string_view title, std::string_view author, const InfoBlock& info,
                            std::string credit_top, std::string credit_bottom);
// The instrument names (new style, Top 5, LineHeight 15, revealed first):
// name i in column i div 30 (220 pixels apart) and row i mod 30.
MessagePage InstrumentNamesPage(std::span<const std::string> names);

// Totals over a list of modules: how many of each kind (by ".MOD", ".S3M"
// and ".XM" in the name, the first that matches), the playing time read
// back from the display lines and the size in kilobytes.
struct ModuleTotals {
  int32_t count = 0;
  int32_t mods = 0;
  int32_t s3ms = 0;
  int32_t xms = 0;
  int64_t seconds = 0;
  int64_t kilobytes = 0;

  void Add(const DirEntry& entry);
};
// The playing time a display line shows from column 53, in seconds. The
// minutes are everything before the colon, so 100 minutes and more count too.
int32_t SecondsOfDisplayLine(std::string_view line);
// The four centred lines of the totals; place names the list ("directory",
// "database") in the line of two modules or more.
void AddTotalsLines(MessagePage& page, const ModuleTotals& totals, std::string_view place);
