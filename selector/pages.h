#pragma once
// The viewer's message pages as data (the lettering, the layout and the
// lines in order), and showing one on the graphics screen until a key.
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

// A message page: the style, Top and LineHeight, whether it is revealed
// before its lines are drawn, and its lines in order.
struct MessagePage {
  PageStyle style = PageStyle::kOldStyle;
  uint16_t top = 30;
  uint16_t line_height = 30;
  bool revealed_first = false;
  std::vector<MessagePageLine> lines;
};

// Selects the page's style, opens the page, draws its lines and reveals it.
void ShowMessagePage(const MessagePage& page);
// Shows the page, waits for a key (which is dropped), then delay_after_key_ms
// more, and closes the page.
void ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms);
