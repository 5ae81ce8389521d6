#pragma once
// Command-line switch words and the environment. The program takes only
// switch words ("-scope", "/nodma"), looked up forgivingly so that small
// typing slips still work.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kCommandWordCount = 15;
constexpr std::size_t kCommandWordLength = 128;

// Start-up: fills the word table from the program's command line.
void FillCommandWords();
// Fills the word table from the given arguments: the first 15, each cut to
// 128 characters and with a..z turned into capitals.
void FillCommandWords(const std::vector<std::string>& arguments);
// Entry 1..15 of the table ("" when unused or out of range).
std::string CommandWord(std::size_t index);

// Whether a typed word (without its "-" or "/") is taken for the wanted word:
// equal, the wanted word without its last letter, one letter wrong (three or
// more letters), or two letters swapped.
bool WordsMatch(std::string_view typed, std::string_view wanted);
// Whether any "-" or "/" entry of the table matches the wanted word.
bool WordPresent(std::string_view word);

// The environment variable of that name (looked up in capitals), "" when unset.
std::string EnvironmentValue(std::string_view name);
