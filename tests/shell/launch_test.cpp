// The player's host side: where its files are, what its command line asks
// for, and the data folder an installed player writes into.
#include "shell/launch/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/module_writer.h"

namespace {

namespace fs = std::filesystem;

class LaunchTest : public ::testing::Test {
 protected:
  // Makes the parent folders too, and empties a file that already exists. The unnamed stream is
  // closed at the end of its statement, so the file is complete when this returns.
  void Touch(const fs::path& path) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  fs::path Root() const { return folder_.path(); }

  // A build: the executable beside its packs and modules.
  InstallLayout BuildLayout() const {
    // The pack beside the executable is what sets a build apart from the installed layouts below,
    // where it lies in the share folder. The executable itself is not created; only its path is
    // passed on.
    Touch(Root() / "build/program/ORBANDEL.PAK");
    fs::create_directories(Root() / "build/program/MODULES");
    return FindInstallLayout((Root() / "build/program/ORBANDEL").string(), "../share/orbandel",
                             nullptr, "/home/me");
  }

  module_writer::TempFolder folder_;
};

TEST_F(LaunchTest, ABuildUsesTheExecutablesOwnFolder) {
  const InstallLayout layout = BuildLayout();
  EXPECT_FALSE(layout.installed);
  EXPECT_EQ(layout.program_dir, (Root() / "build/program").string());
  // In a build the files are read from the same folder the player writes to; an installed player
  // has two different ones.
  EXPECT_EQ(layout.files_dir, layout.program_dir);
  EXPECT_EQ(layout.modules_dir, (Root() / "build/program/MODULES").string());
  EXPECT_EQ(ProgramPathOf(layout, (Root() / "build/program/ORBANDEL").string()),
            (Root() / "build/program/ORBANDEL").string());
}

TEST_F(LaunchTest, AnInstalledPlayerWritesIntoItsDataFolder) {
  for (const char* name :
       {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK", "ORBANDEL.INI"}) {
    Touch(Root() / "usr/share/orbandel" / name);
  }
  const std::string executable = (Root() / "usr/bin/orbandel").string();
  Touch(executable);
  const std::string data_home = (Root() / "data").string();

  // The share path is relative to the executable's folder: usr/bin/../share/orbandel becomes
  // usr/share/orbandel. The data folder given here wins over the one under home.
  const InstallLayout layout =
      FindInstallLayout(executable, "../share/orbandel", data_home.c_str(), "/home/me");
  ASSERT_TRUE(layout.installed);
  EXPECT_EQ(layout.program_dir, (Root() / "data/orbandel").string());
  EXPECT_EQ(layout.files_dir, (Root() / "usr/share/orbandel").string());
  EXPECT_EQ(layout.modules_dir, (Root() / "usr/share/orbandel/MODULES").string());
  // The player is given a path inside its data folder and not that of the real executable, so its
  // own folder is one it can write to.
  EXPECT_EQ(ProgramPathOf(layout, executable), (Root() / "data/orbandel/ORBANDEL.EXE").string());

  std::string error;
  ASSERT_TRUE(PrepareDataFolder(layout, executable, error)) << error;
  const fs::path data = layout.program_dir;
  EXPECT_EQ(fs::read_symlink(data / "ORBANDEL.PAK"), Root() / "usr/share/orbandel/ORBANDEL.PAK");
  EXPECT_EQ(fs::read_symlink(data / "ORBANDEL.INI"), Root() / "usr/share/orbandel/ORBANDEL.INI");
  // Unlike the packs this is a file of its own, and it carries the executable's modification time.
  EXPECT_FALSE(fs::is_symlink(data / "ORBANDEL.EXE"));
  EXPECT_EQ(fs::last_write_time(data / "ORBANDEL.EXE"), fs::last_write_time(executable));

  // A user's own settings stay; a stale link is made again; a second start changes nothing.
  fs::remove(data / "ORBANDEL.INI");
  std::ofstream(data / "ORBANDEL.INI") << "mine";
  fs::remove(data / "DESIGN.PAK");
  // The target does not exist, so a plain exists() on this link gives false although the name is
  // taken. The old link has to be removed before the right one can be made.
  fs::create_symlink(Root() / "elsewhere.pak", data / "DESIGN.PAK");
  ASSERT_TRUE(PrepareDataFolder(layout, executable, error)) << error;
  // The first call repairs the link; this one meets a folder that is already right and must
  // succeed as well.
  ASSERT_TRUE(PrepareDataFolder(layout, executable, error)) << error;
  EXPECT_FALSE(fs::is_symlink(data / "ORBANDEL.INI"));
  EXPECT_EQ(fs::read_symlink(data / "DESIGN.PAK"), Root() / "usr/share/orbandel/DESIGN.PAK");
}

TEST_F(LaunchTest, WithoutXdgDataHomeTheDataFolderIsUnderHome) {
  Touch(Root() / "usr/share/orbandel/ORBANDEL.PAK");
  // An empty data home counts as unset. Only the resulting path is compared, and nothing is
  // created under /home/me.
  const InstallLayout layout = FindInstallLayout((Root() / "usr/bin/orbandel").string(),
                                                 "../share/orbandel", "", "/home/me");
  EXPECT_EQ(layout.program_dir, "/home/me/.local/share/orbandel");
}

TEST_F(LaunchTest, ADataFolderThatCannotBeMadeIsReported) {
  Touch(Root() / "usr/share/orbandel/ORBANDEL.PAK");
  // A plain file stands where the data home should be, so no folder can be made inside it.
  Touch(Root() / "blocked");
  const std::string blocked = (Root() / "blocked").string();
  const InstallLayout layout = FindInstallLayout((Root() / "usr/bin/orbandel").string(),
                                                 "../share/orbandel", blocked.c_str(), nullptr);
  std::string error;
  EXPECT_FALSE(PrepareDataFolder(layout, (Root() / "usr/bin/orbandel").string(), error));
  EXPECT_NE(error.find("cannot make the data folder"), std::string::npos) << error;
}

TEST_F(LaunchTest, TheCommandLineNamesAFolderOrAModuleBesidesTheWords) {
  const InstallLayout layout = BuildLayout();
  const fs::path mods = Root() / "mods";
  Touch(mods / "song.xm");
  const fs::path here = Root() / "here";
  fs::create_directories(here);

  // Relative names start from the current folder, so ../mods seen from here is the mods folder
  // beside it. Arguments that begin with a dash or a slash pass through as words, in their order.
  LaunchPlan plan = PlanLaunch({"../mods", "-scope", "/nodma"}, here.string(), layout);
  EXPECT_EQ(plan.error, "");
  EXPECT_EQ(plan.words, (std::vector<std::string>{"-scope", "/nodma"}));
  EXPECT_EQ(plan.start_folder, mods.string());
  EXPECT_EQ(plan.start_file, "");

  // A module's path starts with a slash as well on this kind of host, yet it must be taken as a
  // file and split into folder and name.
  plan = PlanLaunch({(mods / "song.xm").string()}, here.string(), layout);
  EXPECT_EQ(plan.start_folder, mods.string());
  EXPECT_EQ(plan.start_file, "song.xm");

  plan = PlanLaunch({"nothing-here"}, here.string(), layout);
  EXPECT_EQ(plan.error, "no such file or folder: nothing-here");
  // Both folders exist, so it is their number that is refused.
  plan = PlanLaunch({"../mods", "../here"}, here.string(), layout);
  EXPECT_NE(plan.error.find("only one folder or module file"), std::string::npos);
}

TEST_F(LaunchTest, AFolderWithoutModulesOpensTheShippedOnes) {
  const InstallLayout layout = BuildLayout();
  const fs::path here = Root() / "here";
  // Also creates the folder, with a file in it that is no module.
  Touch(here / "notes.txt");
  EXPECT_FALSE(HoldsModules(here.string()));
  EXPECT_EQ(PlanLaunch({"-deck"}, here.string(), layout).start_folder, layout.modules_dir);

  Touch(here / "TUNE.S3M");
  EXPECT_TRUE(HoldsModules(here.string()));
  // An empty start folder means that no other one was chosen, since the current folder now holds a
  // module.
  EXPECT_EQ(PlanLaunch({}, here.string(), layout).start_folder, "");
}

}  // namespace
