#pragma once
// What the selectors, the viewer and the batch add need from the graphics
// desktop: the title screen with its progress bar, the selector's text
// screen after it, the colour-scheme palette routine and the message pages.
// The program's start-up installs the graphics desktop's routines here; while
// one is missing the picture it would draw is left out and the text screens
// carry on alone.
#include <cstdint>
#include <string>
#include <vector>

// The lettering a message page is drawn in.
enum class PageStyle : uint8_t { kOldStyle, kNewStyle };

struct MessagePageLine {
  enum class Place : uint8_t { kCentred, kLeft, kAt };
  Place place = Place::kCentred;
  int16_t x = 0;  // kAt only
  int16_t y = 0;
  std::string text;
};

// A message page as data: the style, Top and LineHeight, whether it is
// revealed before its lines are drawn, and its lines in order.
struct MessagePage {
  PageStyle style = PageStyle::kOldStyle;
  uint16_t top = 30;
  uint16_t line_height = 30;
  bool revealed_first = false;
  std::vector<MessagePageLine> lines;
};

struct SelectorGraphics {
  // TitleScreen with the progress strip picture item (5, or 6 for the batch add).
  void (*show_title_screen)(uint8_t strip_item) = nullptr;
  // TitleProgress(done, total).
  void (*title_progress)(double done, double total) = nullptr;
  // SelectorTextScreen: back to the 50-row text mode with the scheme's colours.
  void (*selector_text_screen)() = nullptr;
  // SchemeColour(DAC entry, red, green, blue).
  void (*scheme_colour)(uint8_t dac_entry, uint8_t red, uint8_t green, uint8_t blue) = nullptr;
  // Opens the page in its style, draws its lines and reveals it.
  void (*show_message_page)(const MessagePage& page) = nullptr;
  // CloseMessagePage.
  void (*close_message_page)() = nullptr;
};

void InstallSelectorGraphics(const SelectorGraphics& graphics);
const SelectorGraphics& CurrentSelectorGraphics();

// The title screen hooks are there (the title screen, its bar and the way back).
bool TitleScreenAvailable();
// Shows a page and waits for a key, then closes it; false (and nothing shown)
// without the message-page routines.
bool ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms);
// A text colour through the colour scheme, or as given without one.
void SetSchemeColour(uint8_t dac_entry, uint8_t red, uint8_t green, uint8_t blue);
