// The list's quicksort: each key, the unstable order of equal keys, and the
// same result as the quicksort done entry by entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "selector/dir_entry.h"
#include "selector/entry_list.h"
#include "selector/list_screen.h"
#include "tests/selector/selector_fixture.h"

namespace {

// A module display line in its columns.
std::string Line(const char* title, const char* author, int channels, int kilobytes, int minutes,
                 int seconds) {
  // The columns add up to 57 characters. The widths pad but do not cut, so a title over 28
  // characters would push every later column out of its place.
  char text[80];
  std::snprintf(text, sizeof text, "%-28s%-13s %3d %4dk %2d:%02d", title, author, channels,
                kilobytes, minutes, seconds);
  return text;
}

std::vector<uint8_t> Stored(const DirEntry& entry) {
  // The record has a fixed size and starts as zeros, so bytes that EncodeDirEntry leaves alone
  // have a known value.
  std::vector<uint8_t> bytes(kDirEntryBytes, 0);
  EncodeDirEntry(entry, bytes);
  return bytes;
}

// AddEntry makes room at the end and raises count, so PutEntry then fills the newest entry. A
// failed assertion leaves only this helper, and the calling test runs on.
void Put(EntryList& list, const std::vector<DirEntry>& entries) {
  for (const DirEntry& entry : entries) {
    ASSERT_TRUE(list.AddEntry());
    ASSERT_TRUE(list.PutEntry(list.count(), Stored(entry)));
  }
}

std::vector<std::string> Names(EntryList& list) {
  std::vector<std::string> names;
  std::vector<uint8_t> bytes(kDirEntryBytes);
  for (uint32_t i = 1; i <= list.count(); ++i) {
    list.GetEntry(i, bytes);
    names.push_back(DecodeDirEntry(bytes).name);
  }
  return names;
}

DirEntry Module(const char* name, std::string line) {
  DirEntry entry;
  entry.name = name;
  entry.display_line = std::move(line);
  return entry;
}

using SortTest = SelectorTest;

TEST_F(SortTest, EachKeySortsByItsColumns) {
  const std::vector<DirEntry> entries = {
      Module("ZETA.MOD", Line("alpha", "Mike", 4, 120, 3, 5)),
      Module("ALPHA.MOD", Line("Gamma", "anna", 16, 40, 10, 0)),
      Module("MID.S3M", Line("beta", "Zed", 8, 999, 0, 30)),
  };
  struct Case {
    uint8_t key;
    std::vector<std::string> order;
  };
  // Numbers are padded on the left, so comparing them as text gives their numeric order: "  4", "
  // 8", " 16" for channels and " 0:30", " 3:05", "10:00" for time.
  const Case cases[] = {
      {1, {"ALPHA.MOD", "MID.S3M", "ZETA.MOD"}},  // name
      {2, {"ZETA.MOD", "MID.S3M", "ALPHA.MOD"}},  // title, first letter as a capital
      {3, {"ALPHA.MOD", "ZETA.MOD", "MID.S3M"}},  // author
      {4, {"ZETA.MOD", "MID.S3M", "ALPHA.MOD"}},  // channels
      {5, {"ALPHA.MOD", "ZETA.MOD", "MID.S3M"}},  // size
      {6, {"MID.S3M", "ZETA.MOD", "ALPHA.MOD"}},  // time
  };
  for (const Case& c : cases) {
    // A new list for each key, so that every sort starts from the same order and not from the
    // previous result.
    EntryList list(kDirEntryBytes, "TLoadFile");
    Put(list, entries);
    list.SortEntries(1, 3, c.key);
    EXPECT_EQ(Names(list), c.order) << "key " << int{c.key};
  }
}

TEST_F(SortTest, EqualKeysCanChangePlaces) {
  EntryList list(kDirEntryBytes, "TLoadFile");
  Put(list, {Module("FIRST.MOD", Line("Same", "", 4, 1, 0, 1)),
             Module("SECOND.MOD", Line("Same", "", 4, 1, 0, 1)),
             Module("THIRD.MOD", Line("Earlier", "", 4, 1, 0, 1))});
  // The pivot is the middle key, "Same". The scans stop at FIRST and THIRD, which change places,
  // then both meet at SECOND and the sort is done, leaving the two equal keys reversed.
  list.SortEntries(1, 3, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"THIRD.MOD", "SECOND.MOD", "FIRST.MOD"}));
}

TEST_F(SortTest, OnlyTheFirstCharacterIsTakenAsACapitalAndAPrefixComesFirst) {
  EntryList list(kDirEntryBytes, "TLoadFile");
  Put(list, {Module("P", "ba"), Module("Q", "BB"), Module("R", "ab"), Module("S", "B")});
  list.SortEntries(1, 4, 2);
  // Keys "Ba", "BB", "Ab", "B": the second letters keep their case.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"R", "S", "Q", "P"}));
}

TEST_F(SortTest, SortingOnlyARangeLeavesTheRestInPlace) {
  EntryList list(kDirEntryBytes, "TLoadFile");
  Put(list, {Module("..", "<Directory>"), Module("Z.MOD", ""), Module("A.MOD", ""),
             Module("C:", "Hard Disk")});
  // Positions count from 1 and both ends are included, so the parent folder and the drive around
  // the modules are not touched.
  list.SortEntries(2, 3, 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"..", "A.MOD", "Z.MOD", "C:"}));
}

// The quicksort written out entry by entry on a plain array, to compare with.
void ReferenceQuickSort(std::vector<DirEntry>& entries, int first, int last, uint8_t key) {
  // A copy of the key, not a reference to the entry, since the swaps below can move the pivot
  // entry.
  const std::string pivot = SortKeyText(entries[(first + last) / 2], key);
  int i = first;
  int j = last;
  // Both scans stop at a key equal to the pivot, so equal entries are swapped too. That is what
  // fixes their final order, and a stable sort would not match it.
  do {
    while (SortKeyText(entries[i], key) < pivot) ++i;
    while (pivot < SortKeyText(entries[j], key)) --j;
    // The case i == j counts as well: the entry swaps with itself and both indexes move on, which
    // lets the loop end.
    if (i <= j) {
      std::swap(entries[i], entries[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (first < j) ReferenceQuickSort(entries, first, j, key);
  if (i < last) ReferenceQuickSort(entries, i, last, key);
}

TEST_F(SortTest, ALongListEndsAsTheEntryByEntryQuicksortLeavesIt) {
  // A fixed seed gives the same list in every run.
  std::mt19937 random(7);
  std::vector<DirEntry> entries;
  for (int i = 0; i < 700; ++i) {
    // Few distinct titles, so that many keys are equal and their order shows.
    const std::string title = "T" + std::to_string(random() % 20);
    entries.push_back(Module(("M" + std::to_string(i) + ".MOD").c_str(),
                             Line(title.c_str(), "", 4, static_cast<int>(random() % 500), 1, 2)));
  }
  for (const uint8_t key : {uint8_t{2}, uint8_t{5}}) {
    EntryList list(kDirEntryBytes, "TLoadFile");
    Put(list, entries);
    std::vector<DirEntry> expected = entries;
    // Positions 10 to 689 here are 11 to 690 in the list, which counts from 1. The middle stays
    // the same entry, 349 here and 350 there, so both sorts pick equal pivots. The ten entries at
    // each end must keep their places.
    ReferenceQuickSort(expected, 10, 689, key);
    list.SortEntries(11, 690, key);
    const std::vector<std::string> names = Names(list);
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(names[i], expected[i].name) << "key " << int{key} << " at " << i;
  }
}

TEST_F(SortTest, KeyNoneLeavesTheOrderAndAnUnknownKeyIsABug) {
  EntryList list(kDirEntryBytes, "TLoadFile");
  Put(list, {Module("B.MOD", ""), Module("A.MOD", "")});
  ListScreen screen(list, "TLoadFile", true);
  screen.Sort(1, 2, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B.MOD", "A.MOD"}));
  // Checked before the next call, so that the message below can only come from key 7.
  EXPECT_EQ(harness().ConsoleOutput(), "");
  screen.Sort(1, 2, 7);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B.MOD", "A.MOD"}));
  // The unknown key is reported on the console under the name given to the ListScreen, and the
  // order stays as it was.
  EXPECT_EQ(harness().ConsoleOutput(), "TLoadFile.Error: Program bug: sorting not defined!\r\n");
}

}  // namespace
