#include "shell/cmdline.h"

#include <array>

#include "platform/dos/dos.h"
#include "support/format.h"

namespace {

std::array<std::string, kCommandWordCount> command_words;

std::string AsciiCapitals(std::string_view text) {
  std::string result(text);
  for (char& character : result) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
  return result;
}

}  // namespace

void FillCommandWords() { FillCommandWords(DosCommandLine()); }

void FillCommandWords(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < kCommandWordCount; ++i) {
    command_words[i] =
        i < arguments.size()
            ? AsciiCapitals(std::string_view(arguments[i]).substr(0, kCommandWordLength))
            : std::string();
  }
}

std::string CommandWord(std::size_t index) {
  return index >= 1 && index <= kCommandWordCount ? command_words[index - 1] : std::string();
}

bool WordsMatch(std::string_view typed, std::string_view wanted) {
  const std::string g = UpperText(typed);
  const std::string w = UpperText(wanted);
  if (g == w) return true;
  if (!g.empty() && g.size() + 1 == w.size() && w.starts_with(g)) return true;
  if (g.size() != w.size()) return false;
  std::array<std::size_t, 2> differences{};
  std::size_t difference_count = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (g[i] != w[i]) {
      if (difference_count == 2) return false;
      differences[difference_count++] = i;
    }
  }
  if (difference_count == 1) return g.size() >= 3;
  const auto [p, q] = differences;
  return difference_count == 2 && g[p] == w[q] && g[q] == w[p];
}

bool WordPresent(std::string_view word) {
  const std::string wanted = AsciiCapitals(word);
  bool present = false;
  for (const std::string& entry : command_words) {
    if (!entry.empty() && (entry[0] == '-' || entry[0] == '/') &&
        WordsMatch(std::string_view(entry).substr(1), wanted)) {
      present = true;
    }
  }
  return present;
}

std::string EnvironmentValue(std::string_view name) {
  return DosGetEnvironment(AsciiCapitals(name)).value_or(std::string());
}
