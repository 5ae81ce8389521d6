// The module database files: the record layout, lookups that go on where
// the last one ended, damaged and torn files, and failed writes.
#include "selector/database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>

#include "platform/dos/dos.h"
#include "selector/probe.h"
#include "tests/selector/selector_fixture.h"

namespace {

using namespace std::string_literals;

class DatabaseTest : public SelectorTest {
 protected:
  std::string FoundTitle(std::string_view path) {
    return FindRecord(path) ? RecordBuffer.title : "-";
  }
  // Loads and starts a module from drive C: and adds it.
  uint16_t LoadAndAdd(const std::string& name) {
    EXPECT_EQ(LoadModuleTitled("C:\\" + name, 0, 0), kLoadOk) << name;
    StartPlaying(0, 127, 1);
    const uint16_t result = AddRecord("C:\\" + name);
    UnloadModule();
    return result;
  }
};

TEST_F(DatabaseTest, AnAddWritesTheRecordAndThenItsIndexEntry) {
  const module_writer::Bytes module = SmallMod("", {"#Group#", "", "bass"});
  WriteFile("TUNE1.MOD", module);
  EXPECT_FALSE(DatabasePresent);
  ASSERT_EQ(LoadModuleTitled("C:\\TUNE1.MOD", 0, 0), kLoadOk);
  StartPlaying(0, 127, 1);
  const uint32_t conventional = GetPatternMemory() + GetInstrumentMemory();
  const uint32_t card = GetCardMemoryUsed();
  DosFindData found;
  ASSERT_EQ(DosFindFirst("C:\\TUNE1.MOD", kDosAttrArchive, found), kDosOk);
  EXPECT_EQ(AddRecord("C:\\TUNE1.MOD"), 0);
  UnloadModule();
  EXPECT_TRUE(DatabasePresent);

  const std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  // File name, title (from the file name), author, three instrument names.
  const std::string head =
      "\x09TUNE1.MOD\x06Tune 1\x05Group\x03\x07#Group#\x00\x04"
      "bass"s;
  ASSERT_EQ(data.size(), head.size() + kInfoBlockBytes);
  EXPECT_EQ(data.substr(0, head.size()), head);
  auto word = [&](size_t offset) {
    return uint32_t(uint8_t(data[head.size() + offset])) |
           uint32_t(uint8_t(data[head.size() + offset + 1])) << 8;
  };
  auto longint = [&](size_t offset) { return word(offset) | word(offset + 2) << 16; };
  EXPECT_EQ(word(0), 4u);                // channels
  EXPECT_EQ(longint(2), module.size());  // file size
  EXPECT_EQ(word(6), 6u);                // speed
  EXPECT_EQ(word(8), 125u);              // tempo
  EXPECT_EQ(word(10), 64u);              // global volume
  EXPECT_EQ(word(12), 1u);               // patterns
  EXPECT_EQ(word(14), 1u);               // orders
  EXPECT_EQ(longint(16), 64u);           // rows
  EXPECT_EQ(word(20), 31u);              // instruments
  EXPECT_EQ(longint(22), 8u);            // 64 rows at speed 6, 50 ticks a second
  EXPECT_EQ(longint(26), conventional);
  EXPECT_EQ(longint(30), card);
  EXPECT_EQ(longint(34), uint32_t{found.date} << 16 | found.time);
  EXPECT_EQ(data.substr(head.size() + 38), std::string(32, '\0'));
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.IDX"), "\x00\x00\x00\x00T"s);

  WriteFile("TUNE2.MOD", module);
  EXPECT_EQ(LoadAndAdd("TUNE2.MOD"), 0);
  const std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  ASSERT_EQ(index.size(), 10u);
  EXPECT_EQ(uint8_t(index[5]), data.size());
  EXPECT_EQ(index.substr(6), "\x00\x00\x00T"s);
}

// Row 0 sets speed 3, rows 1 and 2 loop twice more, row 10 jumps to order 1,
// which plays its 64 rows. At 50 ticks a second the first row is read on
// tick 6 and every further one 3 ticks later; the wrap is the 80th read (11
// rows, 4 repeated, 64), on tick 6 + 79 x 3 = 243: 4.86 s. Rows over the
// speed at the start would say 128 / (50 / 6) = 15 s.
TEST_F(DatabaseTest, TheRecordHoldsTheSongsRealPlayingTime) {
  module_writer::ModSong song;
  song.title = "Winding";
  song.song_length = 2;
  song.orders[1] = 1;
  module_writer::ModSample sample;
  sample.data.assign(64, 20);
  song.samples.push_back(sample);
  song.patterns.assign(2, std::vector<module_writer::ModCell>(64 * 4));
  song.At(0, 0, 0) = {428, 1, 0xF, 0x03};
  song.At(0, 1, 1) = {0, 0, 0xE, 0x60};
  song.At(0, 2, 1) = {0, 0, 0xE, 0x62};
  song.At(0, 10, 1) = {0, 0, 0xB, 0x01};
  WriteFile("WINDING.MOD", module_writer::WriteMod(song));
  EXPECT_EQ(LoadAndAdd("WINDING.MOD"), 0);
  ASSERT_TRUE(FindRecord("WINDING.MOD"));
  EXPECT_EQ(RecordBuffer.info.playing_time, 5u);
  EXPECT_EQ(RecordBuffer.info.total_rows, 128u);
  EXPECT_TRUE(RecordDisplayLine().ends_with("  0:05")) << RecordDisplayLine();
}

TEST_F(DatabaseTest, AModuleWithoutInstrumentNamesHasNone) {
  WriteFile("PLAIN.MOD", SmallMod("Plain", {"", ""}));
  EXPECT_EQ(LoadAndAdd("PLAIN.MOD"), 0);
  // No author, no instrument names.
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.DAT").substr(0, 18), "\x09PLAIN.MOD\x05Plain\x00\x00"s);
}

TEST_F(DatabaseTest, LookupsGoOnWhereTheLastOneEndedAndWrapAround) {
  WriteDatabase({Record("A.MOD", "first a"), Record("B.MOD", "first b"), Record("C.MOD", "c"),
                 Record("B.MOD", "second b")});
  EXPECT_EQ(FoundTitle("C:\\DIR\\C.MOD"), "c");    // entries 1..3; the next search starts at 4
  EXPECT_EQ(FoundTitle("C:\\B.MOD"), "second b");  // entry 4, then back to the start
  EXPECT_EQ(FoundTitle("B.MOD"), "first b");       // entry 2
  EXPECT_EQ(FoundTitle("X.MOD"), "-");             // a full cycle from entry 3 ends there
  EXPECT_EQ(FoundTitle("B.MOD"), "second b");      // so this search starts at entry 3
  EXPECT_EQ(FoundTitle("A.MOD"), "first a");
  EXPECT_EQ(FoundTitle("b.mod"), "-");  // case and all
  EXPECT_EQ(RecordBuffer.file_name, "");
}

TEST_F(DatabaseTest, ARecordAddedBetweenLookupsIsFoundNext) {
  WriteDatabase({Record("A.MOD", "a"), Record("B.MOD", "b")});
  EXPECT_EQ(FoundTitle("B.MOD"), "b");
  WriteFile("NEW.MOD", SmallMod("Brand New"));
  EXPECT_EQ(LoadAndAdd("NEW.MOD"), 0);
  EXPECT_EQ(FoundTitle("NEW.MOD"), "Brand New");
  EXPECT_EQ(FoundTitle("A.MOD"), "a");
}

TEST_F(DatabaseTest, FilesChangedBehindTheLookupsAreReadAgain) {
  WriteDatabase({Record("A.MOD", "one")});
  EXPECT_EQ(FoundTitle("A.MOD"), "one");
  CloseLookupFiles();
  WriteDatabase({Record("B.MOD", "two")});  // the same sizes
  const auto later =
      std::filesystem::last_write_time(Host("PROG/ORBANDEL.DAT")) + std::chrono::seconds(10);
  std::filesystem::last_write_time(Host("PROG/ORBANDEL.DAT"), later);
  EXPECT_EQ(FoundTitle("A.MOD"), "-");
  EXPECT_EQ(FoundTitle("B.MOD"), "two");
}

TEST_F(DatabaseTest, WithoutTheFilesNothingIsFound) {
  EXPECT_FALSE(DatabasePresent);
  EXPECT_FALSE(FindRecord("A.MOD"));
  WriteText("PROG/ORBANDEL.DAT", "");
  StartDatabase();
  EXPECT_FALSE(DatabasePresent);
  WriteText("PROG/ORBANDEL.IDX", "");
  StartDatabase();
  EXPECT_TRUE(DatabasePresent);
  EXPECT_FALSE(FindRecord("A.MOD"));
  EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(DatabaseTest, ReadRecordNumbersFromOne) {
  WriteDatabase({Record("A.MOD", "a", "Ann", 61), Record("B.S3M", "b")});
  ReadRecord(1);
  EXPECT_EQ(RecordBuffer.file_name, "A.MOD");
  EXPECT_EQ(RecordBuffer.author, "Ann");
  EXPECT_EQ(RecordBuffer.info.playing_time, 61u);
  ReadRecord(2);
  EXPECT_EQ(RecordBuffer.file_name, "B.S3M");
  for (const uint32_t outside : {0u, 3u, 100000u}) {
    ReadRecord(outside);
    EXPECT_EQ(RecordBuffer.file_name, "") << outside;
    EXPECT_EQ(RecordBuffer.title, "") << outside;
  }
}

TEST_F(DatabaseTest, ATornDatabaseShowsWhatItHoldsAndTheNextAddMendsIt) {
  WriteDatabase({Record("A.MOD", "whole"), Record("B.MOD", "cut short", "Somebody")});
  // The second record loses its end, a third entry is only begun.
  std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  const size_t first_bytes = EncodeRecord(Record("A.MOD", "whole")).size();
  data.resize(first_bytes + 6 + 10 + 4);  // name, title and three letters of the author
  WriteText("PROG/ORBANDEL.DAT", data);
  WriteText("PROG/ORBANDEL.IDX", ReadHostFile("PROG/ORBANDEL.IDX") + "\x10\x00"s);
  EXPECT_EQ(RecordCount(), 2u);
  ReadRecord(2);
  EXPECT_EQ(RecordBuffer.title, "cut short");
  EXPECT_EQ(RecordBuffer.author, "Som");
  EXPECT_EQ(RecordBuffer.info.playing_time, 0u);
  EXPECT_EQ(FoundTitle("A.MOD"), "whole");

  WriteFile("C.MOD", SmallMod("Third"));
  EXPECT_EQ(LoadAndAdd("C.MOD"), 0);
  const std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  ASSERT_EQ(index.size(), 15u);
  EXPECT_EQ(uint8_t(index[10]), data.size());
  EXPECT_EQ(index[14], 'C');
  EXPECT_EQ(FoundTitle("C.MOD"), "Third");
  ReadRecord(3);
  EXPECT_EQ(RecordBuffer.file_name, "C.MOD");
}

TEST_F(DatabaseTest, DamagedFilesNeverReadOutsideWhatIsThere) {
  // An entry past the end of the data, one with a name length past its field,
  // and random bytes after them.
  WriteDatabase({Record("A.MOD", "a")});
  std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  const auto long_name_at = static_cast<uint8_t>(data.size());
  data += "\xFFLONGNAME.MOD and more"s;
  WriteText("PROG/ORBANDEL.DAT", data);
  std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  index += "\xFF\xFF\x00\x00P"s;
  index += std::string(1, static_cast<char>(long_name_at)) + "\x00\x00\x00L"s;
  for (int i = 0; i < 50; ++i) index += static_cast<char>((i * 37 + 11) & 0xFF);
  WriteText("PROG/ORBANDEL.IDX", index);
  EXPECT_EQ(RecordCount(), 13u);
  for (uint32_t n = 1; n <= 14; ++n) ReadRecord(n);
  ReadRecord(2);
  EXPECT_EQ(RecordBuffer.file_name, "");
  ReadRecord(3);
  EXPECT_EQ(RecordBuffer.file_name, "LONGNAME.MOD");
  EXPECT_EQ(FoundTitle("LONGNAME.MOD"), "-");
  EXPECT_EQ(FoundTitle("P.MOD"), "-");
  EXPECT_EQ(FoundTitle("A.MOD"), "a");
}

TEST_F(DatabaseTest, AFailedWriteTakesThePartialRecordBack) {
  WriteDatabase({Record("A.MOD", "a")});
  const std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  const std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  WriteFile("FULL.MOD", SmallMod("Disk Full"));
  ASSERT_EQ(LoadModuleTitled("C:\\FULL.MOD", 0, 0), kLoadOk);
  StartPlaying(0, 127, 1);
  // A full disk: no file may grow past a few bytes more than the data file has.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = data.size() + 10;
  setrlimit(RLIMIT_FSIZE, &limit);
  const uint16_t result = AddRecord("C:\\FULL.MOD");
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, kIoWriteError);
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.DAT"), data);
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.IDX"), index);
  EXPECT_EQ(FoundTitle("FULL.MOD"), "-");

  EXPECT_EQ(AddRecord("C:\\FULL.MOD"), 0);
  UnloadModule();
  EXPECT_EQ(FoundTitle("FULL.MOD"), "Disk Full");
}

TEST_F(DatabaseTest, AReadOnlyDatabaseIsLeftAsItIs) {
  WriteDatabase({Record("A.MOD", "a")});
  const std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  std::filesystem::permissions(Host("PROG/ORBANDEL.IDX"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  const std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  WriteFile("B.MOD", SmallMod("b"));
  EXPECT_EQ(LoadAndAdd("B.MOD"), kDosAccessDenied);
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.DAT"), data);
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.IDX"), index);
}

TEST_F(DatabaseTest, TheDisplayLineColumns) {
  RecordBuffer = Record("X.MOD", "Stardust Memories", "Jester / Sanity", 754);
  RecordBuffer.info.channels = 4;
  RecordBuffer.info.file_size = 183 * 1024 + 1023;
  EXPECT_EQ(RecordDisplayLine(), "Stardust Memories           Jester          4  183k 12:34");
  EXPECT_EQ(RecordBuffer.author, "Jester ");
  RecordBuffer = Record("X.MOD", "", "Purple Motion of Future Crew", 6000);
  RecordBuffer.info.channels = 32;
  RecordBuffer.info.file_size = 1000;
  EXPECT_EQ(RecordDisplayLine(), std::string(28, ' ') + "Purple Motion  32    0k 100:00");
  RecordBuffer = Record("X.MOD", "Name", "A very long author name", 5);
  EXPECT_EQ(RecordDisplayLine(), PadRight("Name", 28) + "A very long a   0    0k  0:05");
}

}  // namespace
