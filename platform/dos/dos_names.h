#pragma once
// How host file names look to DOS: 8.3 names in capitals, short aliases
// (NAME~N.EXT) for names that do not fit, and DOS wildcard matching.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A character DOS allows in a short name (capitals assumed; lower-case ASCII
// letters count, since DOS turns them into capitals).
bool IsDosNameCharacter(char c);

// ASCII letters to capitals; every other byte unchanged.
std::string DosUpper(std::string_view text);

// True when the name is already a valid 8.3 name (in any case): a base of 1
// to 8 characters, at most one dot, an extension of 1 to 3 characters.
bool IsShortName(std::string_view name);

// A name as DOS's own name parser leaves it: base cut to 8 characters and
// extension to 3, a trailing dot dropped. Case is kept. Empty when the text
// holds a character no short name may have (wildcards included).
std::string TruncateToShortName(std::string_view name);

// The base and extension a short alias is made from ("LONGFI", "MOD").
struct AliasBasis {
  std::string base;       // capitals, at most 8 characters, never empty
  std::string extension;  // capitals, at most 3 characters
};
AliasBasis MakeAliasBasis(std::string_view host_name);

// The alias with the number N: base cut so that "~N" fits in 8 characters.
std::string MakeAlias(const AliasBasis& basis, unsigned number);

// Gives the DOS name of every host name of one directory. Names that are
// valid short names keep them (in capitals); of several that meet in the same
// capitals one keeps the name (the one already in capitals, else the first in
// byte order) and the others get aliases. An alias's number (1..99) comes
// from the host name alone, so a file keeps its alias when other files join
// or leave the folder between runs (the module database knows files by these
// names); a name whose number is taken takes the next free one. Aliases
// already given (previous) are kept while they do not collide, so a name
// keeps its alias for the run.
struct NamedEntry {
  std::string host_name;
  std::string dos_name;
};
std::vector<NamedEntry> AssignDosNames(std::vector<std::string> host_names,
                                       const std::vector<NamedEntry>& previous);

// DOS wildcard matching as find-first does it: pattern and name are each
// spread into the 11 characters of a directory entry ('*' fills its part with
// '?', '?' matches any character or the blank padding). "." and ".." match
// only patterns whose spread form matches them. Both in capitals.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

}  // namespace pc
