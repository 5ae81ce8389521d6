// ORBANDEL.PAN: Ctrl+A saves, Ctrl+L loads; bad files change nothing.
#include "shell/pan_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_fixture.h"

namespace {

using shell_test::Bytes;
using shell_test::ShellTest;

class PanFile : public ShellTest {};

TEST_F(PanFile, SaveThenLoadRestoresSeparationAndVolume) {
  StartNoteMod();
  shell.stereo_separation = -47;
  SetGlobalVolume(33);
  SavePanSettings();
  // The file is two bytes, the separation as a signed byte and then the volume: -47 is stored as
  // 256 - 47 = 209, or 0xD1.
  EXPECT_EQ(ReadHostFile("ORBANDEL.PAN"), (Bytes{0xD1, 33}));

  // Moves everything away from the saved values, so a load that did nothing would be noticed.
  shell.stereo_separation = 127;
  shell.remembered_volume = 64;
  SetGlobalVolume(64);
  SetStereoSeparation(127);
  const uint8_t left_at_full = GetChannelPanning(0);
  LoadPanSettings();
  EXPECT_EQ(shell.stereo_separation, -47);
  EXPECT_EQ(shell.remembered_volume, 33);
  EXPECT_EQ(GetGlobalVolume(), 33);
  EXPECT_GT(GetChannelPanning(0), left_at_full);  // the engine has the reversed separation
  EXPECT_TRUE(harness().ConsoleOutput().empty());
}

TEST_F(PanFile, SavingOverALongerFileLeavesTwoBytes) {
  WriteHostFile("ORBANDEL.PAN", Bytes{1, 2, 3, 4, 5});
  // The old tail has to be cut off, because a file of any length but two is refused when loading.
  StartNoteMod();
  SavePanSettings();
  EXPECT_EQ(ReadHostFile("ORBANDEL.PAN"), (Bytes{127, 64}));
}

TEST_F(PanFile, AReadOnlyFileGetsABellAndStaysAsItWas) {
  WriteHostFile("ORBANDEL.PAN", Bytes{16, 10});
  MakeReadOnly("ORBANDEL.PAN");
  StartNoteMod();
  SavePanSettings();
  EXPECT_EQ(ReadHostFile("ORBANDEL.PAN"), (Bytes{16, 10}));
  EXPECT_EQ(harness().ConsoleOutput(), "\a");
  // Loading still reads it.
  LoadPanSettings();
  EXPECT_EQ(shell.stereo_separation, 16);
  EXPECT_EQ(shell.remembered_volume, 10);
}

TEST_F(PanFile, MissingOrMalformedFilesOnlyResetTheVolume) {
  // The last two cases have the right length but one value just outside its range, -127 to 127 for
  // the separation and 0 to 64 for the volume.
  const struct {
    const char* what;
    bool present;
    Bytes bytes;
  } cases[] = {
      {"missing", false, {}},
      {"empty", true, {}},
      {"one byte", true, {0x10}},
      {"three bytes", true, {0x10, 20, 0}},
      {"separation -128", true, {0x80, 20}},
      {"volume 65", true, {0x10, 65}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    std::filesystem::remove(HostPath("ORBANDEL.PAN"));
    if (test.present) WriteHostFile("ORBANDEL.PAN", test.bytes);
    // Neither value is a default, so one kept and one reset can be told apart.
    shell.stereo_separation = 99;
    shell.remembered_volume = 12;
    LoadPanSettings();
    EXPECT_EQ(shell.stereo_separation, 99);
    EXPECT_EQ(shell.remembered_volume, 64);
    if (test.present) {
      EXPECT_EQ(ReadHostFile("ORBANDEL.PAN"), test.bytes);
    }
  }
  EXPECT_TRUE(harness().ConsoleOutput().empty());
}

TEST_F(PanFile, BoundaryValuesAreTaken) {
  // The lowest pair: 0x81 read as a signed byte is 129 - 256 = -127. No module has been started,
  // and the values are still taken.
  WriteHostFile("ORBANDEL.PAN", Bytes{0x81, 0});
  LoadPanSettings();
  EXPECT_EQ(shell.stereo_separation, -127);
  EXPECT_EQ(shell.remembered_volume, 0);
  WriteHostFile("ORBANDEL.PAN", Bytes{127, 64});
  LoadPanSettings();
  EXPECT_EQ(shell.stereo_separation, 127);
  EXPECT_EQ(shell.remembered_volume, 64);
}

}  // namespace
