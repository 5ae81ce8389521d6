/*
 * Exercises the DOS services as a program would call them: environment, program path, country
 * data, conventional memory, running a shell, exit and raw interrupt calls. Most tests build a
 * DosTestTree, adjust its settings or the host environment, and call Start, after which the free
 * Dos functions answer for that tree. Settings are read when Start builds the services, so a
 * changed setting needs another Start before it shows. Host variables are changed through a scoped
 * object, which puts the old values back even when an assertion leaves the test early.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/interrupt_calls.h"
#include "platform/machine/front_end.h"
#include "platform/machine/host_events.h"
#include "tests/platform/dos/dos_test_tree.h"

namespace {

// Sets a host environment variable for the life of the object.
class ScopedHostVariable {
 public:
  // A null value removes the variable. Only the pointer to the name is kept, so the name must
  // outlive the object, while setenv copies the value, which lets callers pass the c_str() of a
  // temporary. The old value is copied before the change because the text returned by getenv may
  // not survive it.
  ScopedHostVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedHostVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was not set before, which the destructor tells apart from a variable
  // set to an empty string.
  std::optional<std::string> old_;
};

TEST(DosEnvironment, MachineDefaultsJoinTheHostEnvironment) {
  DosTestTree tree;
  tree.Folder("tmp");
  // ULTRASND is removed first so that a value on the machine running the tests cannot hide the one
  // built from the card settings.
  ScopedHostVariable ultrasnd("ULTRASND", nullptr);
  ScopedHostVariable temp("TMPDIR", tree.Host("tmp").c_str());
  tree.Write("bin/sh", "");
  ScopedHostVariable shell("SHELL", tree.Host("bin/sh").c_str());
  ScopedHostVariable mixed("Orbandel_Test_Name", "kept");
  ScopedHostVariable machine("ORBANDEL_MACHINE_SCALE", "3");
  tree.settings().card_port = 0x240;
  tree.settings().card_irq = 7;
  tree.Start();

  // The port is written in hexadecimal without a prefix, so 0x240 gives "240", and the interrupt
  // set above is the fourth field.
  EXPECT_EQ(DosGetEnvironment("ULTRASND"), "240,1,1,7,5");
  // Names are looked up without regard to case. The value comes from the host's TMPDIR, turned
  // into a path on drive C:, just as COMSPEC comes from SHELL.
  EXPECT_EQ(DosGetEnvironment("temp"), "C:\\TMP");
  EXPECT_EQ(DosGetEnvironment("COMSPEC"), "C:\\BIN\\SH");
  EXPECT_EQ(DosGetEnvironment("ORBANDEL_TEST_NAME"), "kept");
  EXPECT_EQ(DosGetEnvironment("ORBANDEL_MACHINE_SCALE"), std::nullopt);
  EXPECT_EQ(DosGetEnvironment("NO_SUCH_VARIABLE"), std::nullopt);
  const std::vector<std::string> strings = DosEnvironmentStrings();
  // A count of exactly one also rules out a second copy of the variable in the list.
  EXPECT_EQ(std::count(strings.begin(), strings.end(), "ULTRASND=240,1,1,7,5"), 1);

  tree.settings().card_installed = false;
  tree.Start();
  EXPECT_EQ(DosGetEnvironment("ULTRASND"), std::nullopt);
  // Asked for as a whole, the environment holds COMSPEC and TEMP found on the host.
  const std::vector<std::string> listed = DosEnvironmentStrings();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "COMSPEC=C:\\BIN\\SH"), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "TEMP=C:\\TMP"), 1);
  {
    // A value the user set stays as it is.
    ScopedHostVariable own("ULTRASND", "260,5,5,5,5");
    tree.settings().card_installed = true;
    tree.Start();
    EXPECT_EQ(DosGetEnvironment("ULTRASND"), "260,5,5,5,5");

    // The machine's own environment settings win over both, and an empty one removes.
    tree.settings().environment = {{"ultrasnd", "2A0,1,1,11,5"}, {"COMSPEC", ""}, {"ULTRA16", "x"}};
    tree.Start();
    // The key was given in lower case and still replaced the host's ULTRASND, so settings are
    // matched without regard to case too.
    EXPECT_EQ(DosGetEnvironment("ULTRASND"), "2A0,1,1,11,5");
    EXPECT_EQ(DosGetEnvironment("COMSPEC"), std::nullopt);
    EXPECT_EQ(DosGetEnvironment("ULTRA16"), "x");
  }
}

TEST(DosEnvironment, ProgramPathCommandLineAndCountry) {
  DosTestTree tree;
  tree.settings().program_arguments = {"-scope", "/nodma"};
  tree.Start();
  // The root of the tree is drive C:, so the host path root/prog/orbandel becomes this DOS path in
  // capitals.
  EXPECT_EQ(DosProgramPath(), "C:\\PROG\\ORBANDEL");
  EXPECT_EQ(DosCommandLine(), (std::vector<std::string>{"-scope", "/nodma"}));
  // A program file that does not exist on the host still names its folder.
  tree.settings().program_path = tree.Host("prog/Orbandel.exe");
  tree.Start();
  EXPECT_EQ(DosProgramPath(), "C:\\PROG\\ORBANDEL.EXE");
  tree.settings().program_path = "/nowhere/orbandel";
  tree.Start();
  // A program outside the mapped drive has no DOS folder, so its file name is placed in the root
  // of C:.
  EXPECT_EQ(DosProgramPath(), "C:\\ORBANDEL");

  // DosTestTree turns country_from_host off, so these values do not depend on the locale of the
  // machine running the test.
  DosCountryInfo info = DosGetCountryInfo();
  EXPECT_EQ(info.date_order, 0);
  EXPECT_EQ(info.time_separator, ':');
  tree.settings().country_date_order = 1;
  tree.settings().country_time_separator = '.';
  tree.Start();
  info = DosGetCountryInfo();
  EXPECT_EQ(info.date_order, 1);
  EXPECT_EQ(info.time_separator, '.');

  const DosDate date = DosGetDate();
  // The date comes from a running clock, so only ranges can be checked. Weekdays run from 0 to 6.
  EXPECT_GE(date.year, 2020);
  EXPECT_GE(date.month, 1);
  EXPECT_LE(date.month, 12);
  EXPECT_LE(date.weekday, 6);
  EXPECT_LT(DosGetTime().hour, 24);
}

TEST(DosEnvironment, CountryFromHostFormats) {
  struct Case {
    const char* date_format;
    const char* time_format;
    uint16_t date_order;
    char date_separator;
    char time_separator;
    uint8_t time_format_24h;
  };
  // Date order is 0 for month first, 1 for day first and 2 for year first; the last column is 1
  // for a 24-hour clock. Combined codes such as %D, %F, %T and %r count as the fields they stand
  // for. The Japanese formats separate fields with multi-byte characters, which do not fit a
  // single char, and the result is then '-' and ':'.
  const Case cases[] = {
      {"%m/%d/%y", "%H:%M:%S", 0, '/', ':', 1},  // C
      {"%D", "%r", 0, '/', ':', 0},              // en_US
      {"%d.%m.%Y", "%T", 1, '.', ':', 1},        // de_DE
      {"%d/%m/%y", "%H.%M.%S", 1, '/', '.', 1},
      {"%Y-%m-%d", "%H:%M:%S", 2, '-', ':', 1},  // sv_SE
      {"%F", "%I:%M:%S %p", 2, '-', ':', 0},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M\xE5\x88\x86", 2, '-', ':',
       1},  // ja_JP
  };
  for (const Case& c : cases) {
    DosCountryInfo info;
    pc::ReadCountryFormats(c.date_format, c.time_format, info);
    EXPECT_EQ(info.date_order, c.date_order) << c.date_format;
    EXPECT_EQ(info.date_separator, c.date_separator) << c.date_format;
    EXPECT_EQ(info.time_separator, c.time_separator) << c.time_format;
    EXPECT_EQ(info.time_format, c.time_format_24h) << c.time_format;
  }
}

TEST(DosMemory, BlocksAreCarvedFromConventionalMemory) {
  DosTestTree tree;
  tree.Start();
  uint16_t segment = 0;
  uint16_t largest = 0;
  // Asking for everything tells how much there is.
  ASSERT_EQ(DosAllocate(0xFFFF, segment, largest), kDosInsufficientMemory);
  const uint16_t all = largest;
  EXPECT_EQ(DosTotalFreeMemory(), uint32_t{all} * 16);
  EXPECT_GT(all, 0x8000);  // more than 512 KiB

  uint16_t first = 0;
  ASSERT_EQ(DosAllocate(0x1000, first, largest), kDosOk);
  uint16_t second = 0;
  ASSERT_EQ(DosAllocate(0x1000, second, largest), kDosOk);
  EXPECT_EQ(second, first + 0x1001);  // one header paragraph between blocks
  ASSERT_EQ(DosAllocate(0xFFFF, segment, largest), kDosInsufficientMemory);
  // Each block costs its 0x1000 paragraphs plus one for its header, hence 0x1001 twice.
  EXPECT_EQ(largest, all - 2 * 0x1001);

  // Freeing the first block leaves a hole that a small block fills first.
  ASSERT_EQ(DosFree(first), kDosOk);
  uint16_t small = 0;
  ASSERT_EQ(DosAllocate(0x10, small, largest), kDosOk);
  EXPECT_EQ(small, first);
  // A block is known only by the exact segment that was handed out; an address inside it is
  // refused.
  EXPECT_EQ(DosFree(first + 1), kDosInvalidBlock);
  EXPECT_EQ(DosFree(0x1234), kDosInvalidBlock);

  // The block before a used one cannot grow past it; the last one grows into the free rest.
  EXPECT_EQ(DosResize(small, 0x1000, largest), kDosOk);  // into the hole it came from
  // The second block's header lies right after 0x1000 paragraphs, so one more does not fit, and
  // the call reports the most this block could have.
  EXPECT_EQ(DosResize(small, 0x1001, largest), kDosInsufficientMemory);
  EXPECT_EQ(largest, 0x1000);
  EXPECT_EQ(DosResize(second, 0x2000, largest), kDosOk);
  EXPECT_EQ(DosResize(second, 0x0800, largest), kDosOk);
  EXPECT_EQ(DosResize(0x1234, 1, largest), kDosInvalidBlock);
  ASSERT_EQ(DosFree(small), kDosOk);
  ASSERT_EQ(DosFree(second), kDosOk);
  // The total is back to its starting value, so the header paragraphs were regained as well: freed
  // neighbours join into one block. The allocation below relies on that, since it asks for the
  // whole amount in one piece.
  EXPECT_EQ(DosTotalFreeMemory(), uint32_t{all} * 16);

  // Holding all free memory covers the engine's read buffer at 9000h:0, below the 640 KiB top.
  ASSERT_EQ(DosAllocate(all, segment, largest), kDosOk);
  EXPECT_LE(segment, 0x9000);
  EXPECT_GE(uint32_t{segment} + all, 0x9000u + 0x1000u);
  EXPECT_EQ(uint32_t{segment} + all, 0xA000u);
  EXPECT_EQ(DosTotalFreeMemory(), 0u);
}

TEST(DosExec, RunsTheHostShellForAnExistingProgram) {
  DosTestTree tree;
  tree.Write("COMMAND.COM", "");
  tree.Start();
  uint8_t exit_code = 0;
  // A missing folder and a missing file in an existing folder give different errors, and both are
  // found before a shell is started.
  EXPECT_EQ(DosExec("C:\\NOPE\\COMMAND.COM", " /C COMMAND.COM", exit_code), kDosPathNotFound);
  EXPECT_EQ(DosExec("C:\\MISSING.COM", " /C COMMAND.COM", exit_code), kDosFileNotFound);
  {
    // SHELL is changed after Start and still takes effect, so it is read when DosExec is called.
    // The two blocks differ only in this variable, and the exit code follows it.
    ScopedHostVariable shell("SHELL", "/bin/false");
    ASSERT_EQ(DosExec("C:\\COMMAND.COM", " /C COMMAND.COM", exit_code), kDosOk);
    EXPECT_EQ(exit_code, 1);
  }
  {
    ScopedHostVariable shell("SHELL", "/bin/true");
    ASSERT_EQ(DosExec("C:\\COMMAND.COM", " /C COMMAND.COM", exit_code), kDosOk);
    EXPECT_EQ(exit_code, 0);
  }
  {
    // A shell that ends with 127 itself still ran.
    tree.Write("shell127", "#!/bin/sh\nexit 127\n");
    // Write creates a file without execute permission, which the host needs to run the script.
    chmod(tree.Host("shell127").c_str(), 0755);
    ScopedHostVariable shell("SHELL", tree.Host("shell127").c_str());
    ASSERT_EQ(DosExec("C:\\COMMAND.COM", " /C COMMAND.COM", exit_code), kDosOk);
    EXPECT_EQ(exit_code, 127);
  }
}

// A close request while the shell runs hangs it up: the program goes on to
// quit instead of waiting for the user to leave a shell in another window.
TEST(DosExec, AWindowCloseHangsTheShellUp) {
  DosTestTree tree;
  tree.Write("COMMAND.COM", "");
  // With exec, sleep takes over the script's own process, so one signal ends it and no child is
  // left running.
  tree.Write("slowshell", "#!/bin/sh\nexec sleep 30\n");
  chmod(tree.Host("slowshell").c_str(), 0755);
  tree.Start();
  ScopedHostVariable shell("SHELL", tree.Host("slowshell").c_str());
  const auto started = std::chrono::steady_clock::now();
  // The request comes from a second thread because DosExec blocks this one. The delay gives the
  // shell time to start.
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pc::HostRequestClose();
  });
  uint8_t exit_code = 0;
  // This must not be an ASSERT: returning here would destroy a thread that has not been joined,
  // which ends the whole test process.
  EXPECT_EQ(DosExec("C:\\COMMAND.COM", " /C COMMAND.COM", exit_code), kDosOk);
  closer.join();
  // Cleared only after the join, when the request has surely been made; otherwise it could arrive
  // later and stay set for following tests.
  HostClearCloseRequest();
  EXPECT_EQ(exit_code, 0xFF);  // ended by the signal
  // The bound lies well under the script's 30 seconds, so passing it shows the sleep was cut short
  // and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

struct ExitCaught {
  uint8_t code;
};

TEST(DosExit, TheHarnessHookCatchesTheEnd) {
  // Throwing from the hook unwinds out of DosExit, so the test process survives and the code can
  // be checked. If DosExit came back normally, ADD_FAILURE would be reached.
  pc::SetExitHook([](uint8_t code) { throw ExitCaught{code}; });
  try {
    DosExit(3);
    ADD_FAILURE() << "DosExit returned";
  } catch (const ExitCaught& caught) {
    EXPECT_EQ(caught.code, 3);
  }
  pc::SetExitHook(nullptr);
}

TEST(InterruptCalls, ProductProbesFindNothingInstalled) {
  DosTestTree tree;
  tree.Start();
  // The registers hold marker values, and finding them unchanged afterwards means nothing answered
  // the call.
  InterruptRegisters keyboard{.ax = 0xFFA5, .cx = 0x1111};
  CallKeyboardBios(keyboard);
  EXPECT_EQ(keyboard.ax, 0xFFA5);
  EXPECT_EQ(keyboard.cx, 0x1111);

  InterruptRegisters disk{.ax = 0x2700, .bx = 0};
  CallDiskBios(disk);
  // The high byte of AX carries the error code, and carry marks the failure.
  EXPECT_EQ(disk.ax >> 8, 0x01);
  EXPECT_EQ(disk.bx, 0);
  EXPECT_TRUE(disk.carry);

  InterruptRegisters absolute{.ax = 0x00FF, .si = 0x4358};
  CallAbsoluteDiskRead(absolute);
  EXPECT_EQ(absolute.si, 0x4358);
  EXPECT_EQ(absolute.ax, 0x0201);
  EXPECT_TRUE(absolute.carry);
  // The low byte of AX selects the drive, counted from 0 for A:, so 2 is C:. It gets another error
  // than the drive number 0xFF above.
  InterruptRegisters drive_c{.ax = 0x0002};
  CallAbsoluteDiskRead(drive_c);
  EXPECT_EQ(drive_c.ax, 0x8002);

  struct DateCase {
    uint16_t year;
    uint16_t month_day;
    uint8_t al;
  };
  // The month is in the high byte and the day in the low one: 0x021D is 29 February, valid in 2000
  // but not in 1999, and 0x0D01 asks for month 13. Years before 1980 are refused, as is 0x4358,
  // which is 17240.
  const DateCase dates[] = {{0x4358, 0x0101, 0xFF}, {2000, 0x021D, 0x00}, {1999, 0x021D, 0xFF},
                            {1997, 0x0C1F, 0x00},   {1997, 0x0D01, 0xFF}, {1979, 0x0101, 0xFF}};
  for (const DateCase& c : dates) {
    // AL starts at 0xFF, so a result of 0x00 must have been written by the call.
    InterruptRegisters date{.ax = 0x2BFF, .cx = c.year, .dx = c.month_day};
    CallDos(date);
    EXPECT_EQ(date.ax & 0xFF, c.al) << c.year << " " << std::hex << c.month_day;
  }
  // An unsupported function returns error 1, invalid function, with carry set.
  InterruptRegisters other{.ax = 0x5D00};
  CallDos(other);
  EXPECT_EQ(other.ax, 0x0001);
  EXPECT_TRUE(other.carry);
}

}  // namespace
