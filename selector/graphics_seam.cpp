/*
 * Holds one set of graphics routines for the whole program and calls those that are installed,
 * with a direct DAC write in place of a missing scheme_colour.
 */
#include "selector/graphics_seam.h"

#include "platform/video/video.h"
#include "selector/list_screen.h"

namespace {

SelectorGraphics installed;

}  // namespace

void InstallSelectorGraphics(const SelectorGraphics& graphics) { installed = graphics; }

const SelectorGraphics& CurrentSelectorGraphics() { return installed; }

bool TitleScreenAvailable() {
  return installed.show_title_screen != nullptr && installed.title_progress != nullptr &&
         installed.selector_text_screen != nullptr;
}

bool ShowPageAndWait(const MessagePage& page, uint32_t delay_after_key_ms) {
  // Both routines are checked before anything is shown, since a page opened without a way to close
  // it would stay up; the delay runs before the page is closed.
  if (installed.show_message_page == nullptr || installed.close_message_page == nullptr)
    return false;
  installed.show_message_page(page);
  WaitForKeyAndDrop();
  if (delay_after_key_ms != 0) DelayMilliseconds(delay_after_key_ms);
  installed.close_message_page();
  return true;
}

void SetSchemeColour(uint8_t dac_entry, uint8_t red, uint8_t green, uint8_t blue) {
  if (installed.scheme_colour != nullptr) {
    installed.scheme_colour(dac_entry, red, green, blue);
  } else {
    VideoSetDacRegister(dac_entry, red, green, blue);
  }
}
