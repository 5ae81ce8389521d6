// The XMS entry list: block boundaries, the cached block, missing blocks and
// XMS failures.
#include "selector/entry_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/dos.h"
#include "selector/dir_entry.h"
#include "tests/selector/selector_fixture.h"

namespace {

// Stores numbered entries in lists kept in extended memory, reads them back, and watches the free
// XMS total to see when a block is taken or given back. Fill grows a list with AddEntry, then uses
// PutEntry to give entry n the name "En" and the size n, so Read can tell which slot came back.
// Stored pads the record to the entry size of the list it is meant for. Entries count from 1 and
// slot 0 of the first block stays unused, so a block of 197 slots is full after 196 entries.
std::vector<uint8_t> Stored(const std::string& name, int32_t size,
                            uint32_t entry_bytes = kDirEntryBytes) {
  DirEntry entry;
  entry.name = name;
  entry.display_line = "line of " + name;
  entry.size = size;
  std::vector<uint8_t> bytes(entry_bytes, 0);
  EncodeDirEntry(entry, bytes);
  return bytes;
}

// A failed read is recorded but does not stop the test; the zeroed bytes are decoded instead.
DirEntry Read(EntryList& list, uint32_t index) {
  std::vector<uint8_t> bytes(list.entry_bytes(), 0);
  EXPECT_TRUE(list.GetEntry(index, bytes)) << index;
  return DecodeDirEntry(bytes);
}

// The number comes from list.count() after each AddEntry, so a second call goes on where the first
// ended: Fill(list, 196) and then Fill(list, 1) stores E197.
void Fill(EntryList& list, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(list.AddEntry());
    const int index = list.count();
    ASSERT_TRUE(
        list.PutEntry(index, Stored("E" + std::to_string(index), index, list.entry_bytes())));
  }
}

// On a machine with 1 MiB of extended memory, so that the free total counts every KiB.
class EntryListTest : public SelectorTest {
 protected:
  void SetUp() override {
    settings_.xms_total_bytes = 1024 * 1024;
    StartMachine();
  }
};

TEST_F(EntryListTest, TheSecondBlockBeginsAtEntry197) {
  const uint16_t free_before = XmsFreeTotal();
  EntryList list(kDirEntryBytes, "TLoadFile");
  EXPECT_EQ(list.entries_per_block(), 197u);
  Fill(list, 196);
  // 196 entries and the unused slot 0 fill one block of 16 KiB; entry 197 takes the next 16.
  EXPECT_EQ(XmsFreeTotal(), free_before - 16);
  Fill(list, 1);
  EXPECT_EQ(list.count(), 197);
  EXPECT_EQ(XmsFreeTotal(), free_before - 32);
  // Reading back and forth across the boundary brings each block in again.
  for (const uint32_t index : {196u, 197u, 1u, 197u, 196u}) {
    const DirEntry entry = Read(list, index);
    EXPECT_EQ(entry.name, "E" + std::to_string(index));
    EXPECT_EQ(entry.display_line, "line of E" + std::to_string(index));
    EXPECT_EQ(entry.size, static_cast<int32_t>(index));
  }
  list.ClearEntries();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(XmsFreeTotal(), free_before);
}

TEST_F(EntryListTest, ViewerEntriesKeepWholeEntriesInABlock) {
  const uint16_t free_before = XmsFreeTotal();
  EntryList list(kViewerEntryBytes, "TShowData");
  EXPECT_EQ(list.entries_per_block(), 188u);
  Fill(list, 187);
  EXPECT_EQ(XmsFreeTotal(), free_before - 16);
  // 188 slots less slot 0 leave 187 entries in the first block, so entry 188 opens the second.
  Fill(list, 1);
  EXPECT_EQ(XmsFreeTotal(), free_before - 32);
  EXPECT_EQ(Read(list, 187).name, "E187");
  EXPECT_EQ(Read(list, 188).name, "E188");
}

TEST_F(EntryListTest, AnEntryWithoutABlockIsReportedAndLeftAlone) {
  EntryList list(kDirEntryBytes, "TLoadFile");
  Fill(list, 10);
  std::vector<uint8_t> bytes(kDirEntryBytes, 0xAA);
  // Ten entries need just block 0. Index 400 falls in block 400 / 197 = 2 and index 197 in block
  // 1, so both calls must fail.
  EXPECT_FALSE(list.GetEntry(400, bytes));
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_FALSE(list.PutEntry(197, Stored("X", 1)));
  EXPECT_EQ(harness().ConsoleOutput(),
            "GET: Zero item assigned (400)!\r\nPUT: Zero item assigned (197)!\r\n");
  EXPECT_EQ(Read(list, 10).name, "E10");
}

TEST_F(EntryListTest, TwoListsTakingTurnsWithTheTransferBufferReadTheirOwnEntries) {
  EntryList first(kDirEntryBytes, "TLoadFile");
  EntryList second(kViewerEntryBytes, "TShowData");
  Fill(first, 3);
  Fill(second, 3);
  EXPECT_EQ(Read(first, 2).name, "E2");
  EXPECT_EQ(Read(second, 3).size, 3);
  // The write has to reach the second list's own block: the next read, from the first list, puts
  // other data in the shared buffer.
  ASSERT_TRUE(second.PutEntry(2, Stored("SECOND", 22, kViewerEntryBytes)));
  EXPECT_EQ(Read(first, 2).name, "E2");
  EXPECT_EQ(Read(second, 2).name, "SECOND");
}

TEST_F(EntryListTest, WithoutAnXmsDriverNothingIsStoredAndNothingReported) {
  settings_.xms_installed = false;
  StartMachine();
  EntryList list(kDirEntryBytes, "TLoadFile");
  EXPECT_FALSE(list.AddEntry());
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(harness().ConsoleOutput(), "");
}

TEST_F(EntryListTest, ExtendedMemoryRunningOutEndsTheProgramWithTheReport) {
  settings_.xms_total_bytes = 32 * 1024;
  StartMachine();
  const uint16_t free_before = XmsFreeTotal();
  const pc::Harness::Result result = harness().Run([] {
    EntryList list(kDirEntryBytes, "TLoadFile");
    // 32 KiB hold two blocks, 2 x 197 - 1 = 393 entries. Adding entry 394 ends the program inside
    // AddEntry, so the return of 1 is not reached and the exit code is 0.
    for (int i = 0; i < 1000; ++i) list.AddEntry();
    return 1;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_EQ(result.exit_code, 0);
  const std::string& output = harness().ConsoleOutput();
  EXPECT_NE(output.find("Description: All extended memory is allocated!"), std::string::npos)
      << output;
  EXPECT_NE(output.find("Files found: 393\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("loc_access: _alloc\r\n"), std::string::npos) << output;
  // The list's blocks were given back before the end.
  EXPECT_EQ(XmsFreeTotal(), free_before);
}

}  // namespace
