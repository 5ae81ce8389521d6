#include "config/cfg.h"

#include "config_fixture.h"

namespace {

using CfgTest = ConfigFolderTest;

TEST_F(CfgTest, ValuesOfTheItemLoop) {
  struct Case {
    std::string file;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"loop=ON\r\n", "ON"},
      {"LOOP=on\r\n", "on"},
      {"loop = ON\r\n", "= ON"},
      {"loop=ON   ; repeat it\r\n", "ON"},
      {"loop=\r\n", ""},
      {"loop\r\n", ""},
      {"loop= ON\r\n", " ON"},
      {"loop=ON\t\xFF \r\n", "ON"},
      {"loop=a b;c;d\r\n", "a b"},
      // A pure prefix test: the first line that begins with the name wins, and
      // its value starts one character after the name.
      {"loopmode=1\r\nloop=ON\r\n", "ode=1"},
      {"[Section]\r\n;loop=OFF\r\n  loop=OFF\r\nloop=ON", "ON"},  // last line without CR LF
      {"x=1\nloop=LF\nloop=2\n", "LF"},
      {"loop=" + std::string(300, 'x') + "\r\n", std::string(250, 'x')},
      {"loop=ON\x1A"
       "loop=2",
       "ON"},
  };
  for (const Case& c : cases) {
    WriteFile("TEST.INI", c.file);
    TCfg cfg("TEST.INI", false);
    EXPECT_EQ(cfg.GetItem("loop"), c.value) << c.file;
    EXPECT_EQ(cfg.GetItem("LoOp"), c.value) << "each look-up rereads the file";
  }
}

TEST_F(CfgTest, StoresNameAndProgramDirectory) {
  WriteFile("TEST.INI", "a=1\r\n");
  TCfg cfg("TEST.INI", false);
  EXPECT_EQ(cfg.file_name(), "TEST.INI");
  EXPECT_EQ(cfg.directory(), "C:\\");
}

TEST_F(CfgTest, CreateFlagMakesAnEmptyFile) {
  { TCfg cfg("NEW.INI", true); }
  EXPECT_TRUE(std::filesystem::exists(folder_ / "NEW.INI"));
  EXPECT_EQ(std::filesystem::file_size(folder_ / "NEW.INI"), 0u);
}

TEST_F(CfgTest, FailuresStopTheProgram) {
  WriteFile("TEST.INI", "  loop=ON\r\n;loop=OFF\r\nother=1\r\n");
  const std::string missing = "TCfg.Error: Cannot open config file (C:\\NONE.INI)!";
  EXPECT_EXIT((StdoutToStderr(), TCfg("NONE.INI", false)), ::testing::ExitedWithCode(0),
              Literal(missing));
  EXPECT_EXIT((StdoutToStderr(), TCfg("NODIR\\NEW.INI", true)), ::testing::ExitedWithCode(0),
              Literal("TCfg.Error: Cannot create config file (C:\\NODIR\\NEW.INI)!"));
  EXPECT_EXIT(
      {
        StdoutToStderr();
        TCfg cfg("TEST.INI", false);
        cfg.GetItem("");
      },
      ::testing::ExitedWithCode(0), Literal("TCfg.Error: Nul item specified!"));
  EXPECT_EXIT(
      {
        StdoutToStderr();
        TCfg cfg("TEST.INI", false);
        cfg.GetItem("other");
        cfg.GetItem("loop");
      },
      ::testing::ExitedWithCode(0), Literal("TCfg.Error: Cannot find item in config file (LOOP)!"));
  EXPECT_EXIT(
      {
        StdoutToStderr();
        TCfg cfg("TEST.INI", false);
        std::filesystem::remove(folder_ / "TEST.INI");
        cfg.GetItem("other");
      },
      ::testing::ExitedWithCode(0), "(^|[\r\n])" + Literal("Cannot open config file (TEST.INI)!"));
}

// /proc/self/mem opens as a file, but reading its start fails: nothing is
// mapped at address 0. The program's directory is C:\PROC\<its pid>\ with
// drive C: on the host root. Ends the process.
[[noreturn]] void ReadItemFromProcessMemory() {
  StdoutToStderr();
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.drives['C'] = "/";
  settings.program_path = "/proc/self/ORBANDEL.EXE";
  pc::Machine machine(settings);
  TCfg cfg("MEM", false);
  cfg.GetItem("loop");
  std::exit(1);
}

// A read error is not taken for the end of the file.
TEST_F(CfgTest, AFileThatCannotBeReadStopsWithItsOwnMessage) {
  machine_.reset();
  EXPECT_EXIT(
      ReadItemFromProcessMemory(), ::testing::ExitedWithCode(0),
      Literal("TCfg.Error: Cannot read config file (C:\\PROC\\") + "[0-9]+" + Literal("\\MEM)!"));
}

}  // namespace
