#pragma once
// Texts kept scrambled in the program and unscrambled when shown (the title
// lines of the start-up and error reports), so that they do not stand in
// the executable as plain text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace scrambled_detail {
constexpr uint8_t kStart = 0x5A;
constexpr uint8_t Key(std::size_t index) { return static_cast<uint8_t>(kStart + index * 7); }
}  // namespace scrambled_detail

template <std::size_t N>
struct Scrambled {
  std::array<uint8_t, N - 1> bytes{};
};

// At compile time: the text's bytes, each mixed with a key that moves on
// with its position.
template <std::size_t N>
consteval Scrambled<N> Scramble(const char (&text)[N]) {
  Scrambled<N> scrambled;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    scrambled.bytes[i] =
        static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ scrambled_detail::Key(i));
  }
  return scrambled;
}

template <std::size_t N>
std::string Unscramble(const Scrambled<N>& scrambled) {
  std::string text(scrambled.bytes.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>(scrambled.bytes[i] ^ scrambled_detail::Key(i));
  }
  return text;
}
