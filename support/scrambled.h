#pragma once
// Texts the program keeps scrambled (each byte mixed with a running key) and
// unscrambles only when it shows them: credit lines and report headings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t kScrambleStart = 0x5A;
constexpr uint8_t ScrambleKey(std::size_t index) {
  return static_cast<uint8_t>(kScrambleStart + index * 7);
}

template <std::size_t N>
struct Scrambled {
  std::array<uint8_t, N - 1> bytes{};
};

template <std::size_t N>
consteval Scrambled<N> Scramble(const char (&text)[N]) {
  Scrambled<N> scrambled;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    scrambled.bytes[i] = static_cast<uint8_t>(text[i]) ^ ScrambleKey(i);
  }
  return scrambled;
}

template <std::size_t N>
std::string Unscramble(const Scrambled<N>& scrambled) {
  std::string text(scrambled.bytes.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>(scrambled.bytes[i] ^ ScrambleKey(i));
  }
  return text;
}
