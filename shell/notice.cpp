/*
 * Puts one padded line straight onto the bottom text row and sounds the bell through DOS output,
 * leaving the current text attribute as it found it.
 */
#include "shell/notice.h"

#include "platform/board/bios.h"
#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "support/format.h"
#include "support/textout.h"

namespace {

constexpr uint8_t kNoticeAttribute = 0x78;

bool TextModeShown() {
  const uint8_t mode = VideoGetMode();
  return mode <= 3 || mode == 7;
}

}  // namespace

void ShowNotice(std::string_view text) { ShowNotice(text, pc::BdaRead16(pc::bda::kColumns)); }

void ShowNotice(std::string_view text, std::size_t columns) {
  if (!TextModeShown()) return;
  // The BIOS stores the last row's index counted from 0, so 24 becomes row 25 for the write.
  const uint16_t bottom_row = static_cast<uint16_t>(pc::BdaRead8(pc::bda::kRowsMinusOne) + 1);
  const uint8_t attribute = TextAttribute();
  SetTextAttribute(kNoticeAttribute);
  FastWriteAt(1, bottom_row, PadRight(text.substr(0, columns), columns));
  SetTextAttribute(attribute);
}

void Bell() { DosWriteText("\x07"); }
