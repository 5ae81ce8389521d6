#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_tree.h"

namespace {

constexpr uint8_t kAllEntries =
    kDosAttrReadOnly | kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory | kDosAttrArchive;

std::vector<DosFindData> List(std::string_view pattern, uint8_t attributes) {
  std::vector<DosFindData> found;
  DosFindData data;
  for (uint16_t error = DosFindFirst(pattern, attributes, data); error == kDosOk;
       error = DosFindNext(data)) {
    found.push_back(data);
  }
  return found;
}

std::vector<std::string> Names(const std::vector<DosFindData>& entries) {
  std::vector<std::string> names;
  for (const DosFindData& entry : entries) names.push_back(entry.name);
  return names;
}

// The whole content of a file through DOS, or the DOS error as text.
std::string ReadAll(std::string_view path) {
  uint16_t handle = 0;
  if (const uint16_t error = DosOpen(path, kDosReadOnly, handle))
    return "error " + std::to_string(error);
  std::string content(256, '\0');
  uint32_t got = 0;
  DosRead(handle, content.data(), static_cast<uint32_t>(content.size()), got);
  DosClose(handle);
  content.resize(got);
  return content;
}

TEST(DosFiles, HostNamesAppearAsDosNamesAndAreFoundAgain) {
  DosTestTree tree;
  tree.Write("tune.mod", "tune");
  tree.Write("Mixed.S3m", "mixed");
  tree.Write("A Long Module Name.xm", "long");
  tree.Write("two.dots.mod", "dots");
  tree.Write("CLASH.MOD", "upper");
  tree.Write("clash.mod", "lower");
  tree.Write(".hidden", "hidden");
  tree.Start();

  const std::vector<std::string> expected = {"ALONG~93.XM", "CLASH.MOD",   "CLASH~5.MOD",
                                             "HIDDE~91",    "MIXED.S3M",   "PROG",
                                             "TUNE.MOD",    "TWODO~53.MOD"};
  EXPECT_EQ(Names(List("C:\\*.*", kAllEntries)), expected);

  const std::map<std::string, std::string> contents = {
      {"C:\\TUNE.MOD", "tune"},
      {"c:\\tune.mod", "tune"},
      {"C:\\MIXED.S3M", "mixed"},
      {"C:\\ALONG~93.XM", "long"},
      {"C:\\TWODO~53.MOD", "dots"},
      {"C:\\CLASH.MOD", "upper"},
      {"C:\\CLASH~5.MOD", "lower"},
      {"C:\\HIDDE~91", "hidden"},
      {"C:/a long module name.xm", "long"},
      {"C:\\TUNEFILE1.MOD", "error 2"},
      {"C:\\TUNE.MODULE", "tune"},  // cut to 8.3 as DOS reads it
  };
  for (const auto& [path, content] : contents) EXPECT_EQ(ReadAll(path), content) << path;

  std::string long_path;
  ASSERT_EQ(DosGetLongName("C:\\ALONG~93.XM", long_path), kDosOk);
  EXPECT_EQ(long_path, "C:\\A Long Module Name.xm");
  ASSERT_EQ(DosGetLongName("C:\\PROG\\ORBANDEL", long_path), kDosOk);
  EXPECT_EQ(long_path, "C:\\prog\\orbandel");
  EXPECT_EQ(DosGetLongName("C:\\NOPE.MOD", long_path), kDosFileNotFound);
}

// A host path turned into a DOS path, by DOS services started afresh, so that
// no folder has been named before.
TEST(DosFiles, HostPathsNameShortNamesAsTheFolderListingDoes) {
  DosTestTree tree;
  tree.Write("upper/clash.mod", "lower");
  tree.Write("upper/CLASH.MOD", "upper");
  tree.Write("first/Tune.mod", "first");
  tree.Write("first/tune.mod", "second");
  tree.Write("alone/solo.mod", "solo");
  const std::map<std::string, std::string> expected = {
      {"upper/clash.mod", "C:\\UPPER\\CLASH~5.MOD"},
      {"upper/CLASH.MOD", "C:\\UPPER\\CLASH.MOD"},
      {"first/Tune.mod", "C:\\FIRST\\TUNE.MOD"},
      {"alone/solo.mod", "C:\\ALONE\\SOLO.MOD"},
  };
  for (const auto& [host, dos] : expected) {
    EXPECT_EQ(tree.Start().HostToDosPath(tree.Host(host)), dos) << host;
  }
  const std::optional<std::string> beaten = tree.Start().HostToDosPath(tree.Host("first/tune.mod"));
  ASSERT_TRUE(beaten.has_value());
  EXPECT_EQ(beaten->rfind("C:\\FIRST\\TUNE~", 0), 0u) << *beaten;
  EXPECT_EQ(ReadAll(*beaten), "second");
  EXPECT_EQ(tree.Start().HostToDosPath(tree.Host("alone/none.mod")), std::nullopt);
}

// Names of few letters are settled by looking up their case variants rather
// than by listing the folder; the outcome must be the listing's.
TEST(DosFiles, ShortNamesOfFewLettersKeepTheirCapitalsByTheSameRule) {
  DosTestTree tree;
  tree.Write("few/song", "lower");
  tree.Write("few/Song", "capital");
  tree.Write("few/ab.x", "lower");
  tree.Write("few/AB.X", "upper");
  tree.Write("few/zz", "alone");
  tree.Write("few/A1", "upper alone");
  tree.Write("few/Mid", "first");
  tree.Write("few/MiD", "second");
  const std::map<std::string, std::string> kept = {
      {"few/Song", "C:\\FEW\\SONG"}, {"few/AB.X", "C:\\FEW\\AB.X"}, {"few/zz", "C:\\FEW\\ZZ"},
      {"few/A1", "C:\\FEW\\A1"},     {"few/MiD", "C:\\FEW\\MID"},
  };
  for (const auto& [host, dos] : kept) {
    EXPECT_EQ(tree.Start().HostToDosPath(tree.Host(host)), dos) << host;
  }
  for (const std::string host : {"few/song", "few/ab.x", "few/Mid"}) {
    const std::optional<std::string> beaten = tree.Start().HostToDosPath(tree.Host(host));
    ASSERT_TRUE(beaten.has_value()) << host;
    EXPECT_NE(beaten->find('~'), std::string::npos) << host << " " << *beaten;
  }
  EXPECT_EQ(tree.Start().HostToDosPath(tree.Host("few/gone")), std::nullopt);
}

// A DOS path made from a host path is found again through the names settled
// on the way, without listing the folders; what it finds must be what the
// folders' tables find, and a folder that changed is listed again.
TEST(DosFiles, DosPathsOfHostPathsLeadBackAsTheTablesDo) {
  DosTestTree tree;
  tree.Write("few/song", "lower");
  tree.Write("few/Song", "capital");
  tree.Write("few/MiD", "second");
  tree.Write("few/Mid", "first");
  tree.Write("Modules/Tracker/tune.mod", "tune");
  tree.Write("Modules/Tracker/A Long Name.mod", "long");
  tree.Write("Modules/trackers", "other");
  for (const std::string host :
       {"few/Song", "few/MiD", "Modules/Tracker/tune.mod", "Modules/Tracker/A Long Name.mod"}) {
    const std::optional<std::string> dos = tree.Start().HostToDosPath(tree.Host(host));
    ASSERT_TRUE(dos.has_value()) << host;
    pc::ResolvedPath settled;
    ASSERT_EQ(pc::DosServices::Current().ResolvePath(*dos, false, settled), kDosOk) << *dos;
    pc::ResolvedPath listed;
    ASSERT_EQ(tree.Start().ResolvePath(*dos, false, listed), kDosOk) << *dos;
    EXPECT_EQ(settled.host_path, tree.Host(host)) << *dos;
    EXPECT_EQ(settled.host_components, listed.host_components) << *dos;
    EXPECT_EQ(settled.dos_components, listed.dos_components) << *dos;
  }

  // TUNE.MOD in capitals joins the folder and wins the name; the folder's
  // time is set apart, as a later clock tick would show it.
  const std::optional<std::string> dos =
      tree.Start().HostToDosPath(tree.Host("Modules/Tracker/tune.mod"));
  ASSERT_EQ(dos, "C:\\MODULES\\TRACKER\\TUNE.MOD");
  tree.Write("Modules/Tracker/TUNE.MOD", "capitals");
  const struct timespec later[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.Host("Modules/Tracker").c_str(), later, 0), 0);
  EXPECT_EQ(ReadAll(*dos), "capitals");
}

TEST(DosFiles, AliasesStayWhileTheFolderChanges) {
  DosTestTree tree;
  tree.Write("Song Number Two.mod", "2");
  tree.Start();
  EXPECT_EQ(Names(List("C:\\*.MOD", kAllEntries)), std::vector<std::string>{"SONGN~15.MOD"});
  // Sorts first on the host and asks for the same number: it takes the next.
  tree.Write("Song Number 34.mod", "34");
  EXPECT_EQ(Names(List("C:\\*.MOD", kAllEntries)),
            (std::vector<std::string>{"SONGN~15.MOD", "SONGN~16.MOD"}));
  EXPECT_EQ(ReadAll("C:\\SONGN~15.MOD"), "2");
  EXPECT_EQ(ReadAll("C:\\SONGN~16.MOD"), "34");

  // In the next run, a file added meanwhile leaves the others their aliases.
  std::filesystem::remove(tree.Host("Song Number 34.mod"));
  tree.Write("Song Number One.mod", "1");
  tree.Start();
  EXPECT_EQ(Names(List("C:\\*.MOD", kAllEntries)),
            (std::vector<std::string>{"SONGN~15.MOD", "SONGN~94.MOD"}));
  EXPECT_EQ(ReadAll("C:\\SONGN~15.MOD"), "2");
}

TEST(DosFiles, RootHasNoParentButSubfoldersDo) {
  DosTestTree tree;
  tree.Write("music/tune.mod", "tune");
  tree.Write("music/deep/x.xm", "x");
  tree.Start();

  const std::vector<std::string> root = Names(List("C:\\*.*", kAllEntries));
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_EQ(Names(List("C:\\MUSIC\\*.*", kAllEntries)),
            (std::vector<std::string>{".", "..", "DEEP", "TUNE.MOD"}));
  // Without the directory bit the two entries stay away, as every folder does.
  EXPECT_EQ(Names(List("C:\\MUSIC\\*.*", 0)), std::vector<std::string>{"TUNE.MOD"});

  EXPECT_EQ(DosSetCurrentDirectory("C:\\.."), kDosPathNotFound);
  EXPECT_EQ(ReadAll("C:\\MUSIC\\DEEP\\..\\TUNE.MOD"), "tune");
  EXPECT_EQ(ReadAll("C:\\MUSIC\\..\\..\\TUNE.MOD"), "error 3");

  ASSERT_EQ(DosSetCurrentDirectory("C:\\MUSIC\\DEEP"), kDosOk);
  ASSERT_EQ(DosSetCurrentDirectory(".."), kDosOk);
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory(0, current), kDosOk);
  EXPECT_EQ(current, "MUSIC");
  EXPECT_EQ(ReadAll("TUNE.MOD"), "tune");
  EXPECT_EQ(ReadAll("DEEP\\X.XM"), "x");
  EXPECT_EQ(ReadAll("\\MUSIC\\TUNE.MOD"), "tune");
  EXPECT_EQ(ReadAll("C:TUNE.MOD"), "tune");
  EXPECT_EQ(Names(List("*.MOD", 0)), std::vector<std::string>{"TUNE.MOD"});
  EXPECT_EQ(Names(List("C:*.*", 0)), std::vector<std::string>{"TUNE.MOD"});
  EXPECT_EQ(Names(List("..", kDosAttrDirectory)), std::vector<std::string>{".."});
  EXPECT_EQ(Names(List("C:\\MUSIC\\", kAllEntries)), std::vector<std::string>{});
}

// Links are followed while their targets stay on the drive; nothing a DOS
// path can say leads out of the drive's host folder.
TEST(DosFiles, PathsStayInsideTheDrive) {
  DosTestTree tree;
  tree.Write("drive/music/tune.mod", "tune");
  tree.Write("secret/key.txt", "key");
  tree.settings().drives['C'] = tree.Host("drive");
  std::filesystem::create_directory_symlink("music", tree.Host("drive/songs"));
  std::filesystem::create_symlink("music/tune.mod", tree.Host("drive/tune.lnk"));
  std::filesystem::create_directory_symlink("../secret", tree.Host("drive/away"));
  std::filesystem::create_symlink(tree.Host("secret/key.txt"), tree.Host("drive/key.txt"));
  std::filesystem::create_directory_symlink("../..", tree.Host("drive/music/up"));
  tree.Start();

  const std::map<std::string, std::string> contents = {
      {"C:\\SONGS\\TUNE.MOD", "tune"},
      {"C:\\TUNE.LNK", "tune"},
      {"C:\\AWAY\\KEY.TXT", "error 3"},
      {"C:\\KEY.TXT", "error 2"},
      {"C:\\MUSIC\\UP\\SECRET\\KEY.TXT", "error 3"},
      {"C:\\..\\SECRET\\KEY.TXT", "error 3"},
      {"C:\\MUSIC\\..\\..\\SECRET\\KEY.TXT", "error 3"},
      {"C:" + tree.Host("secret/key.txt"), "error 3"},
  };
  for (const auto& [path, content] : contents) EXPECT_EQ(ReadAll(path), content) << path;

  EXPECT_EQ(Names(List("C:\\*.*", kAllEntries)),
            (std::vector<std::string>{"MUSIC", "SONGS", "TUNE.LNK"}));
  EXPECT_EQ(Names(List("C:\\MUSIC\\*.*", kAllEntries)),
            (std::vector<std::string>{".", "..", "TUNE.MOD"}));
  EXPECT_EQ(DosSetCurrentDirectory("C:\\AWAY"), kDosPathNotFound);
  uint16_t handle = 0;
  EXPECT_EQ(DosCreate("C:\\KEY.TXT", 0, handle), kDosFileNotFound);
  EXPECT_EQ(DosCreate("C:\\AWAY\\NEW.TXT", 0, handle), kDosPathNotFound);
  std::ifstream key(tree.Host("secret/key.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(key), {}), "key");
}

TEST(DosFiles, AttributesAndTheFindFilter) {
  DosTestTree tree;
  tree.Write("plain.mod", "p");
  tree.Write("locked.mod", "l");
  tree.Write(".secret", "s");
  tree.Folder("sub");
  chmod(tree.Host("locked.mod").c_str(), 0444);
  tree.Start();

  struct Case {
    const char* path;
    uint8_t attributes;
  };
  const Case cases[] = {
      {"C:\\PLAIN.MOD", kDosAttrArchive},
      {"C:\\LOCKED.MOD", kDosAttrArchive | kDosAttrReadOnly},
      {"C:\\SECRE~90", kDosAttrArchive | kDosAttrHidden},
      {"C:\\SUB", kDosAttrDirectory},
  };
  for (const Case& c : cases) {
    uint8_t attributes = 0xFF;
    ASSERT_EQ(DosGetAttributes(c.path, attributes), kDosOk) << c.path;
    EXPECT_EQ(attributes, c.attributes) << c.path;
  }

  struct Filter {
    uint8_t search;
    std::vector<std::string> names;
  };
  const Filter filters[] = {
      {0, {"LOCKED.MOD", "PLAIN.MOD"}},
      {kDosAttrReadOnly | kDosAttrArchive, {"LOCKED.MOD", "PLAIN.MOD"}},
      {kDosAttrHidden, {"LOCKED.MOD", "PLAIN.MOD", "SECRE~90"}},
      {kDosAttrDirectory, {"LOCKED.MOD", "PLAIN.MOD", "PROG", "SUB"}},
      {kAllEntries, {"LOCKED.MOD", "PLAIN.MOD", "PROG", "SECRE~90", "SUB"}},
      {kDosAttrVolume, {}},
  };
  for (const Filter& filter : filters) {
    EXPECT_EQ(Names(List("C:\\*.*", filter.search)), filter.names) << int{filter.search};
  }
  DosFindData data;
  EXPECT_EQ(DosFindFirst("C:\\*.XM", kAllEntries, data), kDosNoMoreFiles);
  EXPECT_EQ(DosFindFirst("C:\\NOWHERE\\*.*", kAllEntries, data), kDosPathNotFound);

  const std::vector<DosFindData> found = List("C:\\PLAIN.MOD", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 1u);
  EXPECT_GE(found[0].date >> 9, 2020 - 1980);  // a file written just now

  // Setting the read-only bit reaches the host permissions, and back.
  ASSERT_EQ(DosSetAttributes("C:\\PLAIN.MOD", kDosAttrReadOnly), kDosOk);
  uint16_t handle = 0;
  EXPECT_EQ(DosOpen("C:\\PLAIN.MOD", kDosReadWrite, handle), kDosAccessDenied);
  ASSERT_EQ(DosSetAttributes("C:\\PLAIN.MOD", kDosAttrArchive), kDosOk);
  ASSERT_EQ(DosOpen("C:\\PLAIN.MOD", kDosReadWrite, handle), kDosOk);
  DosClose(handle);
  EXPECT_EQ(DosSetAttributes("C:\\PLAIN.MOD", kDosAttrDirectory), kDosAccessDenied);
}

// The permission bits decide, so this holds when the tests run as root too.
TEST(DosFiles, ReadOnlyFoldersAndFilesRefuseChanges) {
  DosTestTree tree;
  tree.Write("locked/old.txt", "old");
  tree.Write("locked/fixed.txt", "fixed");
  chmod(tree.Host("locked/fixed.txt").c_str(), 0444);
  chmod(tree.Host("locked").c_str(), 0555);
  tree.Start();

  uint16_t handle = 0;
  EXPECT_EQ(DosCreate("C:\\LOCKED\\LOAD.TXT", 0, handle), kDosAccessDenied);
  EXPECT_EQ(DosMakeDirectory("C:\\LOCKED\\NEW"), kDosAccessDenied);
  EXPECT_EQ(DosDelete("C:\\LOCKED\\OLD.TXT"), kDosAccessDenied);
  EXPECT_EQ(DosCreate("C:\\LOCKED\\FIXED.TXT", 0, handle), kDosAccessDenied);
  EXPECT_EQ(DosOpen("C:\\LOCKED\\FIXED.TXT", kDosWriteOnly, handle), kDosAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(tree.Host("locked/LOAD.TXT")));
  // An existing writable file in the folder may still be rewritten.
  ASSERT_EQ(DosOpen("C:\\LOCKED\\OLD.TXT", kDosReadWrite, handle), kDosOk);
  DosClose(handle);
  EXPECT_EQ(ReadAll("C:\\LOCKED\\FIXED.TXT"), "fixed");
}

TEST(DosFiles, ErrorCodes) {
  DosTestTree tree;
  tree.Write("dir/file.txt", "x");
  // A FIFO would block an open or a read for ever: DOS neither lists nor opens it.
  ASSERT_EQ(mkfifo(tree.Host("dir/pipe").c_str(), 0666), 0);
  tree.Start();
  EXPECT_EQ(Names(List("C:\\DIR\\*.*", 0)), std::vector<std::string>{"FILE.TXT"});
  struct Case {
    const char* path;
    uint8_t mode;
    uint16_t error;
  };
  const Case cases[] = {
      {"C:\\MISSING.TXT", kDosReadOnly, kDosFileNotFound},
      {"C:\\NODIR\\FILE.TXT", kDosReadOnly, kDosPathNotFound},
      {"C:\\DIR\\FILE.TXT\\X", kDosReadOnly, kDosPathNotFound},
      {"Q:\\FILE.TXT", kDosReadOnly, kDosPathNotFound},
      {"", kDosReadOnly, kDosPathNotFound},
      {"C:\\DIR", kDosReadOnly, kDosAccessDenied},
      {"C:\\DIR\\PIPE", kDosReadOnly, kDosAccessDenied},
      {"C:\\DIR\\PIPE", kDosWriteOnly, kDosAccessDenied},
      {"C:\\DIR\\FILE.TXT", 3, kDosInvalidAccess},
      {"C:\\DIR\\FILE.TXT", kDosReadOnly, kDosOk},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(DosOpen(c.path, c.mode, handle), c.error) << c.path;
    if (handle != 0) DosClose(handle);
  }
  uint32_t count = 0;
  char byte = 0;
  EXPECT_EQ(DosClose(77), kDosInvalidHandle);
  EXPECT_EQ(DosRead(77, &byte, 1, count), kDosInvalidHandle);
  EXPECT_EQ(DosWrite(77, &byte, 1, count), kDosInvalidHandle);
  EXPECT_EQ(DosDelete("C:\\DIR\\NONE.TXT"), kDosFileNotFound);
  EXPECT_EQ(DosDelete("C:\\DIR"), kDosAccessDenied);
  EXPECT_EQ(DosMakeDirectory("C:\\DIR"), kDosAccessDenied);
  EXPECT_EQ(DosMakeDirectory("C:\\NODIR\\NEW"), kDosPathNotFound);
  uint8_t attributes = 0;
  EXPECT_EQ(DosGetAttributes("C:\\DIR\\NONE.TXT", attributes), kDosFileNotFound);
  uint16_t handle = 0;
  EXPECT_EQ(DosCreate("C:\\NODIR\\NEW.TXT", 0, handle), kDosPathNotFound);
  EXPECT_EQ(DosCreate("C:\\DIR\\A*.TXT", 0, handle), kDosPathNotFound);
  EXPECT_EQ(DosCreate("C:\\DIR", 0, handle), kDosAccessDenied);
  EXPECT_EQ(DosCreate("C:\\DIR\\PIPE", 0, handle), kDosAccessDenied);
  std::string directory;
  EXPECT_EQ(DosGetCurrentDirectory(17, directory), kDosInvalidDrive);  // Q:
  EXPECT_EQ(DosSetCurrentDirectory("C:\\DIR\\FILE.TXT"), kDosPathNotFound);
}

TEST(DosFiles, ReadWriteSeekAndSize) {
  DosTestTree tree;
  tree.Start();
  uint16_t handle = 0;
  ASSERT_EQ(DosCreate("C:\\DATA.BIN", 0, handle), kDosOk);
  EXPECT_GE(handle, 5);
  uint32_t count = 0;
  ASSERT_EQ(DosWrite(handle, "0123456789", 10, count), kDosOk);
  EXPECT_EQ(count, 10u);

  struct Seek {
    int32_t offset;
    uint8_t origin;
    uint16_t error;
    uint32_t position;
  };
  const Seek seeks[] = {
      {2, kDosSeekStart, kDosOk, 2},  {3, kDosSeekCurrent, kDosOk, 5},
      {-1, kDosSeekEnd, kDosOk, 9},   {-20, kDosSeekEnd, kDosSeekError, 0},
      {0, 3, kDosInvalidFunction, 0}, {4, kDosSeekStart, kDosOk, 4},
  };
  for (const Seek& s : seeks) {
    uint32_t position = 99;
    EXPECT_EQ(DosSeek(handle, s.offset, s.origin, position), s.error) << s.offset;
    if (s.error == kDosOk) {
      EXPECT_EQ(position, s.position) << s.offset;
    }
  }
  char middle[3] = {};
  ASSERT_EQ(DosRead(handle, middle, 3, count), kDosOk);
  EXPECT_EQ(std::string(middle, count), "456");
  // Writing nothing cuts the file at the file pointer.
  ASSERT_EQ(DosWrite(handle, "", 0, count), kDosOk);
  uint32_t size = 0;
  ASSERT_EQ(DosFileSize(handle, size), kDosOk);
  EXPECT_EQ(size, 7u);
  uint16_t date = 0;
  uint16_t time = 0;
  ASSERT_EQ(DosGetFileDateTime(handle, date, time), kDosOk);
  EXPECT_NE(date, 0);
  ASSERT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(DosClose(handle), kDosInvalidHandle);
  EXPECT_EQ(ReadAll("C:\\DATA.BIN"), "0123456");

  // Access modes are kept per handle.
  ASSERT_EQ(DosOpen("C:\\DATA.BIN", kDosWriteOnly, handle), kDosOk);
  char byte = 0;
  EXPECT_EQ(DosRead(handle, &byte, 1, count), kDosAccessDenied);
  DosClose(handle);
  ASSERT_EQ(DosOpen("C:\\DATA.BIN", kDosReadOnly, handle), kDosOk);
  EXPECT_EQ(DosWrite(handle, "x", 1, count), kDosAccessDenied);
  DosClose(handle);

  // Created with the read-only bit: writable now, read-only later.
  ASSERT_EQ(DosCreate("C:\\KEEP.TXT", kDosAttrReadOnly, handle), kDosOk);
  EXPECT_EQ(DosWrite(handle, "k", 1, count), kDosOk);
  DosClose(handle);
  EXPECT_EQ(DosOpen("C:\\KEEP.TXT", kDosReadWrite, handle), kDosAccessDenied);

  // Created names are cut to 8.3 as DOS cuts them, and can be deleted again.
  ASSERT_EQ(DosCreate("C:\\SCREENSHOT1000.bmp", 0, handle), kDosOk);
  DosClose(handle);
  EXPECT_TRUE(std::filesystem::exists(tree.Host("SCREENSH.bmp")));
  EXPECT_EQ(DosDelete("C:\\SCREENSH.BMP"), kDosOk);
  EXPECT_FALSE(std::filesystem::exists(tree.Host("SCREENSH.bmp")));
  ASSERT_EQ(DosMakeDirectory("C:\\NEWDIR"), kDosOk);
  EXPECT_EQ(DosSetCurrentDirectory("C:\\NEWDIR"), kDosOk);
}

TEST(DosFiles, DrivesAndCurrentDirectories) {
  DosTestTree tree;
  tree.Write("music/song.mod", "song");
  tree.Write("c-root/file.txt", "c");
  tree.settings().drives['C'] = tree.Host("c-root");
  tree.settings().drives['D'] = tree.Host("music");
  tree.settings().drives['E'] = tree.Host("does-not-exist");
  tree.Start();

  EXPECT_TRUE(DosDriveExists(2));
  EXPECT_TRUE(DosDriveExists(3));
  EXPECT_FALSE(DosDriveExists(4));  // a folder that is not there gives no drive
  EXPECT_FALSE(DosDriveExists(0));
  EXPECT_EQ(ReadAll("C:\\FILE.TXT"), "c");
  EXPECT_EQ(ReadAll("D:\\SONG.MOD"), "song");
  EXPECT_EQ(ReadAll("E:\\SONG.MOD"), "error 3");

  EXPECT_EQ(DosGetCurrentDrive(), 2);  // the host folder we run in is off both drives
  std::string current = "x";
  ASSERT_EQ(DosGetCurrentDirectory(0, current), kDosOk);
  EXPECT_EQ(current, "");
  EXPECT_EQ(DosSetCurrentDrive(3), 5);  // LASTDRIVE is E: at least
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  EXPECT_EQ(ReadAll("SONG.MOD"), "song");
  EXPECT_EQ(DosSetCurrentDrive(20), 5);
  EXPECT_EQ(DosGetCurrentDrive(), 3);

  bool removable = true;
  bool remote = true;
  EXPECT_EQ(DosIsRemovable(4, removable), kDosOk);  // D: (1 = A:)
  EXPECT_FALSE(removable);
  EXPECT_EQ(DosIsRemote(0, remote), kDosOk);
  EXPECT_FALSE(remote);
  EXPECT_EQ(DosIsRemovable(1, removable), kDosInvalidDrive);
  EXPECT_EQ(DosIsRemovable(5, removable), kDosInvalidDrive);
  EXPECT_EQ(DosGetDeviceParameters(3), kDosOk);
  EXPECT_EQ(DosGetDeviceParameters(26), kDosInvalidDrive);
  uint16_t read = 0;
  char buffer[40];
  EXPECT_EQ(DosIoctlReadDrive(3, buffer, sizeof buffer, read), kDosInvalidFunction);
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
  ASSERT_EQ(DosGetFreeSpace(0, free_bytes, total_bytes), kDosOk);
  EXPECT_GT(total_bytes, 0u);
  EXPECT_LE(free_bytes, total_bytes);
  EXPECT_EQ(DosGetFreeSpace(1, free_bytes, total_bytes), kDosInvalidDrive);
}

TEST(DosFiles, CurrentDirectoryStartsAtTheHostFolder) {
  DosTestTree tree;
  tree.Folder("Work Folder/sub");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tree.Host("Work Folder/sub"));
  tree.Start();
  std::filesystem::current_path(before);
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory(0, current), kDosOk);
  EXPECT_EQ(current, "WORKFO~6\\SUB");
  EXPECT_EQ(DosGetCurrentDrive(), 2);

  // A drive chosen before anything asked where DOS started keeps both.
  tree.Folder("other");
  tree.settings().drives['D'] = tree.Host("other");
  std::filesystem::current_path(tree.Host("Work Folder/sub"));
  tree.Start();
  std::filesystem::current_path(before);
  DosSetCurrentDrive(3);
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  ASSERT_EQ(DosGetCurrentDirectory(3, current), kDosOk);
  EXPECT_EQ(current, "WORKFO~6\\SUB");
}

}  // namespace
