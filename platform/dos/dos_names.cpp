/*
 * Translates between host file names and the 8.3 names DOS programs see, and matches DOS
 * wildcards. AssignDosNames names a whole folder at once: host names that already fit 8.3 are
 * taken in capitals, earlier aliases are kept where still free, and the rest get a numbered alias
 * built by MakeAliasBasis and MakeAlias. Passing the previous result back in is what keeps aliases
 * stable when the folder changes. DosWildcardMatch compares names in the padded 11-character form
 * of a directory entry. The functions keep no state between calls.
 */
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <map>

namespace pc {

namespace {

// Only ASCII letters change, whatever the locale; bytes of UTF-8 or code page characters pass
// through untouched.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Spreads a name or pattern into the 11 characters of a directory entry.
std::string Spread(std::string_view text) {
  std::string spread(11, ' ');
  // The dots of these two names are not extension separators. Split like other names, "." would
  // become eleven blanks.
  if (text == "." || text == "..") {
    for (size_t i = 0; i < text.size(); ++i) spread[i] = '.';
    return spread;
  }
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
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

constexpr unsigned kAliasSlots = 99;

// The number an alias of this host name asks for first, 1..kAliasSlots.
unsigned PreferredAliasNumber(std::string_view host_name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : host_name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  // The number depends on the host name alone, so a file asks for the same alias whatever else is
  // in the folder. Two digits at most also leave five characters for the stem.
  return hash % kAliasSlots + 1;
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

// Small letters are accepted. A second dot fails because a dot is not a name character, and
// "NAME." fails for its empty extension.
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
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty()) return {};
  // A character DOS cannot hold yields an empty result, not a substitute; MakeAliasBasis is the
  // one that replaces characters. Names that are merely too long are cut: "LONGFILENAME.TEXT"
  // gives "LONGFILE.TEX".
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
  // The last dot separates the extension here, unlike in the short-name functions. "My.Long
  // Name.html" gives the base MYLONGNA and the extension HTM.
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
  // A name with nothing usable before its extension, such as one of spaces only, still needs a
  // stem.
  if (basis.base.empty()) basis.base.assign(1, '_');
  return basis;
}

std::string MakeAlias(const AliasBasis& basis, unsigned number) {
  std::string tail(1, '~');
  tail += std::to_string(number);
  // The stem gives way to the number so that the base stays within eight characters: MYLONGNA
  // becomes MYLONG~7 or MYLON~42. The first case keeps the unsigned subtraction from wrapping for
  // very long tails.
  const size_t keep = tail.size() >= 8 ? 0 : std::min(basis.base.size(), 8 - tail.size());
  std::string alias = basis.base.substr(0, keep) + tail;
  if (!basis.extension.empty()) {
    alias += '.';
    alias += basis.extension;
  }
  return alias;
}

std::vector<NamedEntry> AssignDosNames(std::vector<std::string> host_names,
                                       const std::vector<NamedEntry>& previous) {
  // Sorting makes the outcome independent of the order in which the host lists the folder, and
  // brings duplicates together for unique to remove.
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
    // Of "Readme" and "readme", the first in sort order owns README; a host file spelled "README"
    // would take it from either. The loser stays unnamed here and gets an alias further down.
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
    // Only names with a '~' are carried over. A plain capital name belongs to whichever host file
    // earns it in the step above, not to its former holder.
    if (it == previous_alias.end() || it->second.find('~') == std::string_view::npos) continue;
    if (taken.insert(std::string(it->second)).second) entry.dos_name = it->second;
  }

  // A name tries the numbered slots from the one it prefers, then the numbers
  // past them in order. Names are only ever taken, so a basis whose slots are
  // all taken, and the numbers past them it has gone through, stay taken: a
  // folder of many names of one stem is named in one pass.
  struct BasisProgress {
    bool slots_taken = false;
    unsigned next_number = kAliasSlots + 1;
  };
  std::map<std::string, BasisProgress> progress;  // base '.' extension -> progress
  auto take = [&](NamedEntry& entry, const AliasBasis& basis, unsigned number) {
    std::string alias = MakeAlias(basis, number);
    if (!taken.insert(alias).second) return false;
    entry.dos_name = std::move(alias);
    return true;
  };
  for (NamedEntry& entry : entries) {
    if (!entry.dos_name.empty()) continue;
    const AliasBasis basis = MakeAliasBasis(entry.host_name);
    BasisProgress& basis_progress = progress[basis.base + '.' + basis.extension];
    if (!basis_progress.slots_taken) {
      const unsigned preferred = PreferredAliasNumber(entry.host_name);
      bool named = false;
      for (unsigned attempt = 0; attempt < kAliasSlots && !named; ++attempt) {
        // The search wraps around within 1 to 99: a name that prefers 98 tries 98, 99, 1, 2 and so
        // on.
        named = take(entry, basis, (preferred - 1 + attempt) % kAliasSlots + 1);
      }
      if (named) continue;
      basis_progress.slots_taken = true;
    }
    while (!take(entry, basis, basis_progress.next_number)) ++basis_progress.next_number;
    ++basis_progress.next_number;
  }
  return entries;
}

// Base and extension match separately, so "*" finds only names without an extension, while "*.*"
// finds them all. A '?' also matches padding: "A?.TXT" finds "A.TXT".
bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  const std::string spread_pattern = Spread(pattern);
  const std::string spread_name = Spread(name);
  for (size_t i = 0; i < 11; ++i) {
    if (spread_pattern[i] != '?' && spread_pattern[i] != spread_name[i]) return false;
  }
  return true;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace pc
