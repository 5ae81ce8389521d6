#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <map>

namespace pc {

namespace {

// Unicode code points of CP437 80h..FFh.
constexpr std::array<char32_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Spreads a name or pattern into the 11 characters of a directory entry.
std::string Spread(std::string_view text) {
  std::string spread(11, ' ');
  if (text == "." || text == "..") {
    for (size_t i = 0; i < text.size(); ++i) spread[i] = '.';
    return spread;
  }
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t start, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) spread[start + j] = '?';
        return;
      }
      spread[start + i] = Upper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(extension, 8, 3);
  return spread;
}

}  // namespace

bool IsDosNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return kPunctuation.find(c) != std::string_view::npos;
}

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

bool IsShortName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 3) return false;
    if (!std::all_of(extension.begin(), extension.end(), IsDosNameCharacter)) return false;
  }
  return std::all_of(base.begin(), base.end(), IsDosNameCharacter);
}

std::string TruncateToShortName(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty()) return {};
  if (!std::all_of(base.begin(), base.end(), IsDosNameCharacter) ||
      !std::all_of(extension.begin(), extension.end(), IsDosNameCharacter)) {
    return {};
  }
  std::string result(base.substr(0, 8));
  if (!extension.empty()) {
    result += '.';
    result += extension.substr(0, 3);
  }
  return result;
}

AliasBasis MakeAliasBasis(std::string_view host_name) {
  while (!host_name.empty() && host_name.front() == '.') host_name.remove_prefix(1);
  const size_t last_dot = host_name.rfind('.');
  const std::string_view base_text = host_name.substr(0, last_dot);
  const std::string_view extension_text =
      last_dot == std::string_view::npos ? std::string_view{} : host_name.substr(last_dot + 1);
  // Spaces and inner dots vanish; any other character a short name cannot
  // hold (a UTF-8 sequence counts as one) becomes '_'.
  auto clean = [](std::string_view part, size_t width) {
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < width; ++i) {
      const unsigned char c = static_cast<unsigned char>(part[i]);
      if (c == ' ' || c == '.') continue;
      if (c >= 0x80) {
        while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
        out += '_';
      } else {
        out += IsDosNameCharacter(part[i]) ? Upper(part[i]) : '_';
      }
    }
    return out;
  };
  AliasBasis basis{clean(base_text, 8), clean(extension_text, 3)};
  if (basis.base.empty()) basis.base = "_";
  return basis;
}

std::string MakeAlias(const AliasBasis& basis, unsigned number) {
  const std::string tail = "~" + std::to_string(number);
  const size_t keep = tail.size() >= 8 ? 0 : std::min(basis.base.size(), 8 - tail.size());
  std::string alias = basis.base.substr(0, keep) + tail;
  if (!basis.extension.empty()) alias += "." + basis.extension;
  return alias;
}

std::vector<NamedEntry> AssignDosNames(std::vector<std::string> host_names,
                                       const std::vector<NamedEntry>& previous) {
  std::sort(host_names.begin(), host_names.end());
  host_names.erase(std::unique(host_names.begin(), host_names.end()), host_names.end());

  std::vector<NamedEntry> entries;
  entries.reserve(host_names.size());
  for (const std::string& host_name : host_names) entries.push_back({host_name, {}});

  // Short names first: the one already in capitals wins its name, else the first.
  std::map<std::string, size_t> owner;  // capitals -> entry
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!IsShortName(entries[i].host_name)) continue;
    const std::string upper = DosUpper(entries[i].host_name);
    auto [it, inserted] = owner.emplace(upper, i);
    if (!inserted && entries[i].host_name == upper) it->second = i;
  }
  std::set<std::string> taken;
  for (const auto& [upper, index] : owner) {
    entries[index].dos_name = upper;
    taken.insert(upper);
  }

  // Aliases given before stay with their names while nothing real claims them.
  std::map<std::string_view, std::string_view> previous_alias;
  for (const NamedEntry& entry : previous) previous_alias.emplace(entry.host_name, entry.dos_name);
  for (NamedEntry& entry : entries) {
    if (!entry.dos_name.empty()) continue;
    const auto it = previous_alias.find(entry.host_name);
    if (it == previous_alias.end() || it->second.find('~') == std::string_view::npos) continue;
    if (taken.insert(std::string(it->second)).second) entry.dos_name = it->second;
  }

  for (NamedEntry& entry : entries) {
    if (!entry.dos_name.empty()) continue;
    const AliasBasis basis = MakeAliasBasis(entry.host_name);
    for (unsigned number = 1;; ++number) {
      std::string alias = MakeAlias(basis, number);
      if (taken.insert(alias).second) {
        entry.dos_name = std::move(alias);
        break;
      }
    }
  }
  return entries;
}

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  const std::string spread_pattern = Spread(pattern);
  const std::string spread_name = Spread(name);
  for (size_t i = 0; i < 11; ++i) {
    if (spread_pattern[i] != '?' && spread_pattern[i] != spread_name[i]) return false;
  }
  return true;
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string HostToCp437(std::string_view host_text) {
  std::string out;
  for (size_t i = 0; i < host_text.size();) {
    const unsigned char lead = static_cast<unsigned char>(host_text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    }
    bool valid = length != 0 && i + length <= host_text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(host_text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const auto found = std::find(kCp437High.begin(), kCp437High.end(), code);
    out += found == kCp437High.end() ? '?' : static_cast<char>(0x80 + (found - kCp437High.begin()));
    i += length;
  }
  return out;
}

}  // namespace pc
