#include "display/panel_text.h"

#include <array>
#include <string_view>

#include "support/format.h"

namespace {

// The title is stored as its bytes each XORed with a key that steps by 7 from
// 5Ah, so the plain text does not stand in the program file.
constexpr uint8_t TitleKey(std::size_t index) { return static_cast<uint8_t>(0x5A + 7 * index); }

constexpr std::array<uint8_t, kHeaderTitleLength> Scramble(std::string_view text) {
  std::array<uint8_t, kHeaderTitleLength> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ TitleKey(i));
  }
  return bytes;
}

constexpr std::string_view kTitleText = "Orbandel Player 3.57 - MOD, S3M and XM on the UltraSound";
static_assert(kTitleText.size() == kHeaderTitleLength);
constexpr std::array<uint8_t, kHeaderTitleLength> kScrambledTitle = Scramble(kTitleText);

}  // namespace

std::string HeaderTitle() {
  std::string title(kHeaderTitleLength, ' ');
  for (std::size_t i = 0; i < kHeaderTitleLength; ++i) {
    title[i] = static_cast<char>(kScrambledTitle[i] ^ TitleKey(i));
  }
  return title;
}

std::string SeparationCode(int8_t separation) {
  // C++ division truncates toward zero, as the code wants.
  std::string code = PadLeft(Decimal(-separation / 16), 2);
  if (code == " 0") return "M0";
  if (code[0] == '-') code[0] = 'N';
  if (code[0] == ' ') code[0] = 'R';
  return code;
}

std::string FractionText(int32_t value, int32_t count) {
  return ZeroPad(value, 3) + "/" + ZeroPad(count - 1, 3);
}
