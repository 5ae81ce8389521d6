/*
 * Draws a message page from its data and can hold it until a key is pressed. ShowMessagePage opens
 * the lettering, then the page, and leaves the page open; ShowPageAndWait closes it after the key
 * and the delay.
 */
#include "selector/pages.h"

#include "graphics/lettering.h"
#include "selector/list_screen.h"
#include "support/messagepage.h"

void ShowMessagePage(const MessagePage& page) {
  if (page.style == PageStyle::kOldStyle) {
    OpenStylePack("oldstyle", 1.0);
  } else {
    OpenStylePack("newstyle", 1.5);
  }
  OpenMessagePage(page.top, page.line_height);
  // Exactly one of the two reveals runs: here, before any line is drawn, or after the last.
  if (page.revealed_first) RevealMessagePage();
  for (const MessagePageLine& line : page.lines) {
    switch (line.place) {
      case MessagePageLine::Place::kCentred: MessageLine(line.text); break;
      case MessagePageLine::Place::kLeft: MessageLineLeft(line.text); break;
      case MessagePageLine::Place::kAt:
        DrawStyleText(static_cast<uint16_t>(line.x), static_cast<uint16_t>(line.y), line.text);
        break;
    }
  }
  if (!page.revealed_first) RevealMessagePage();
}

void ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms) {
  ShowMessagePage(page);
  WaitForKeyAndDrop();
  if (delay_after_key_ms != 0) DelayMilliseconds(delay_after_key_ms);
  CloseMessagePage();
}
