/*
 * Checks the pack builder at three levels: packs built from items in memory, packs built from a
 * manifest file, and the command run through the shell. The expected layout is a 12-byte header
 * (mark, CRC, item count), a table of offsets, a table of sizes and then the item data, with 4
 * bytes per table entry. Tests read these numbers back at fixed positions, so a change of layout
 * shows up as a wrong offset. Failures come back as text in the result, and an empty text means
 * success. Manifest tests work in a temporary folder of their own, removed afterwards.
 */
#include "tools/packbuilder/packbuilder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Reads a little-endian number: 24 00 00 00 (hex) gives 36. Each byte is widened before the shift,
// because a byte of 80h or more shifted by 24 would not fit a signed int. The caller must make
// sure that four bytes exist at the offset.
uint32_t Longint(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
         uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

TEST(PackBuilder, LayoutAndStoredCrc) {
  const std::vector<PackItemBytes> items = {{'a', 'b', 'c'}, {}, {'d', 'e'}};
  const PackBuildResult pack = BuildPack(items);
  ASSERT_EQ(pack.error, "");
  const std::vector<uint8_t>& bytes = pack.bytes;
  ASSERT_EQ(bytes.size(), 12u + 24u + 5u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("PAK\x1A"));
  EXPECT_EQ(Longint(bytes, 8), 3u);
  // Offsets: data starts at 12 + 8 * 3 = 36; the empty item sits where the next one starts.
  EXPECT_EQ(Longint(bytes, 12), 36u);
  EXPECT_EQ(Longint(bytes, 16), 39u);
  EXPECT_EQ(Longint(bytes, 20), 39u);
  // The sizes follow the three offsets, at 12 + 4 * 3 = 24.
  EXPECT_EQ(Longint(bytes, 24), 3u);
  EXPECT_EQ(Longint(bytes, 28), 0u);
  EXPECT_EQ(Longint(bytes, 32), 2u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.end()), "abcde");

  // The stored CRC over "abcde", then the offsets table, then the sizes table, from the
  // seed 4F524244h, worked out apart from the program (bit by bit, polynomial EDB88320h).
  // The tables the other way round would give 2F660D81h.
  EXPECT_EQ(Longint(bytes, 4), 0x7E80924Bu);
}

TEST(PackBuilder, AbsentItemsHaveOffsetZero) {
  // The list of absent flags may be shorter than the list of items: the third item has no flag and
  // counts as present.
  const PackBuildResult pack = BuildPack({{'a'}, {}, {'b', 'c'}}, {false, true});
  ASSERT_EQ(pack.error, "");
  // Data starts at 12 + 8 * 3 = 36; item 2 is absent, item 3 follows item 1.
  EXPECT_EQ(Longint(pack.bytes, 12), 36u);
  // Offset 0 tells an absent item from an empty one, whose size is also 0 but whose offset points
  // into the data area.
  EXPECT_EQ(Longint(pack.bytes, 16), 0u);
  EXPECT_EQ(Longint(pack.bytes, 20), 37u);
  EXPECT_EQ(Longint(pack.bytes, 28), 0u);
  EXPECT_EQ(std::string(pack.bytes.begin() + 36, pack.bytes.end()), "abc");
  EXPECT_EQ(Longint(pack.bytes, 4), 0x7F90DC75u);  // worked out as above

  // An absent item must not carry data. The message counts items from 1, so index 1 is item 2, and
  // no partial pack is returned.
  const PackBuildResult with_bytes = BuildPack({{'a'}, {'b'}}, {false, true});
  EXPECT_EQ(with_bytes.error, "absent item 2 has bytes");
  EXPECT_TRUE(with_bytes.bytes.empty());
}

TEST(PackBuilder, ItemCountLimits) {
  EXPECT_EQ(BuildPack({}).error, "a pack holds 1 to 256 items, not 0");
  EXPECT_TRUE(BuildPack({}).bytes.empty());
  // Both sides of the upper limit are tried, with one-byte items so that only the count differs.
  EXPECT_EQ(BuildPack(std::vector<PackItemBytes>(256, PackItemBytes{1})).error, "");
  EXPECT_EQ(BuildPack(std::vector<PackItemBytes>(257, PackItemBytes{1})).error,
            "a pack holds 1 to 256 items, not 257");
}

class ManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("orbandel_packbuilder_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "art");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends exactly as the test gives them. The temporary stream closes
    // at the end of the statement, so the file is complete before anything reads it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(ManifestTest, ItemsInOrderWithEmptyItemsAndComments) {
  Write("art/one.bin", "111");
  Write("two file.bin", "22");
  // Comments, blank lines, carriage returns and blanks around a name must not count, yet the blank
  // inside "two file.bin" must survive. That leaves four items: a file, an empty one (-), a file
  // and an absent one (none).
  Write("pack.txt", "# a pack\r\n\r\n  art/one.bin  \r\n-\r\ntwo file.bin\r\n none \r\n");
  const PackBuildResult pack = BuildPackFromManifest(Path("pack.txt"));
  ASSERT_EQ(pack.error, "");
  ASSERT_EQ(Longint(pack.bytes, 8), 4u);
  // Data starts at 12 + 8 * 4 = 44: the empty item 2 sits at 47, the absent item 4 at 0.
  EXPECT_EQ(Longint(pack.bytes, 16), 47u);
  EXPECT_EQ(Longint(pack.bytes, 24), 0u);
  EXPECT_EQ(Longint(pack.bytes, 28), 3u);
  EXPECT_EQ(Longint(pack.bytes, 32), 0u);
  EXPECT_EQ(Longint(pack.bytes, 36), 2u);
  EXPECT_EQ(Longint(pack.bytes, 40), 0u);
  EXPECT_EQ(std::string(pack.bytes.begin() + 44, pack.bytes.end()), "11122");

  EXPECT_EQ(WriteHostFile(Path("out.pak"), pack.bytes), "");
  std::ifstream written(Path("out.pak"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)),
                                   std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, pack.bytes);
}

TEST_F(ManifestTest, Errors) {
  Write("missing.txt", "art/none.bin\n");
  Write("empty.txt", "# nothing\n");
  EXPECT_EQ(BuildPackFromManifest(Path("missing.txt")).error,
            "cannot read item 1 (" + Path("art/none.bin") + ")");
  // A manifest of comments alone can be read but yields no items, so the item count limit reports
  // it.
  EXPECT_EQ(BuildPackFromManifest(Path("empty.txt")).error, "a pack holds 1 to 256 items, not 0");
  EXPECT_EQ(BuildPackFromManifest(Path("no-such-manifest.txt")).error,
            "cannot open manifest " + Path("no-such-manifest.txt"));
  EXPECT_EQ(WriteHostFile(Path("no-such-folder/out.pak"), {1}),
            "cannot create " + Path("no-such-folder/out.pak"));
}

TEST_F(ManifestTest, CommandWritesThePack) {
  Write("art/one.bin", "111");
  Write("pack.txt", "art/one.bin\n-\n");
  Write("bad.txt", "art/none.bin\n");
  const std::string command = ORBANDEL_PACK_COMMAND;
  // The arguments reach the shell unquoted, so the paths used here must not contain blanks.
  const auto run = [&](const std::string& arguments) {
    const int status = std::system((command + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run(Path("pack.txt") + " " + Path("OUT.PAK")), 0);
  std::ifstream written(Path("OUT.PAK"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)),
                                   std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, BuildPackFromManifest(Path("pack.txt")).bytes);
  // A failed build exits with 1 and must not leave an output file; a missing argument exits with
  // 2.
  EXPECT_EQ(run(Path("bad.txt") + " " + Path("BAD.PAK")), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "BAD.PAK"));
  EXPECT_EQ(run(Path("pack.txt")), 2);
}

}  // namespace
