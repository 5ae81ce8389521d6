// The terminal front end in a pseudo-terminal: the program's screen reaches
// the terminal, and however the program ends (returning, DosExit, Ctrl+C,
// a signal, a crash, Ctrl+C twice while it carries on) the terminal is put
// back as it was: its modes, the main screen with the cursor shown, and what
// the program wrote to standard output shown there.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/input/keyboard.h"
#include "platform/machine/host_events.h"
#include "platform/machine/memory.h"
#include "platform/testing/vterm_screen.h"
#include "platform/video/video.h"

namespace {

void ShowScreen() {
  VideoSetMode(3);
  uint8_t* cell = FarPtr(0xB800, (3 * 80 + 7) * 2);
  cell[0] = 'Q';
  cell[1] = 0x1E;
  ConsoleWrite("said on the way\r\n");
}

int Returns() {
  ShowScreen();
  WaitUntil(MachineNow() + 300 * pc::kNanosecondsPerMillisecond);
  return 0;
}
int Exits() {
  ShowScreen();
  WaitUntil(MachineNow() + 300 * pc::kNanosecondsPerMillisecond);
  DosExit(3);
  return 1;
}
int Crashes() {
  ShowScreen();
  WaitUntil(MachineNow() + 300 * pc::kNanosecondsPerMillisecond);
  std::abort();
}
int EndsWhenAsked() {
  ShowScreen();
  while (!HostCloseRequested()) KeyAvailable();
  return 0;
}
int NeverEnds() {
  ShowScreen();
  for (;;) KeyAvailable();
}

enum class Nudge { kNone, kCtrlC, kTerminate, kCtrlCTwice };

struct WayOut {
  const char* what;
  int (*program)();
  Nudge nudge;
  int status;  // the exit code, or 128 + the signal
};

TEST(TerminalRun, TheTerminalIsPutBackOnEveryWayOut) {
  const WayOut ways[] = {
      {"returning", &Returns, Nudge::kNone, 0},
      {"DosExit", &Exits, Nudge::kNone, 3},
      {"a crash", &Crashes, Nudge::kNone, 128 + SIGABRT},
      {"Ctrl+C", &EndsWhenAsked, Nudge::kCtrlC, 0},
      {"SIGTERM", &EndsWhenAsked, Nudge::kTerminate, 0},
      {"Ctrl+C twice", &NeverEnds, Nudge::kCtrlCTwice, 0},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    // The modes to come back to, read before the program can change them.
    termios before{};
    ASSERT_EQ(tcgetattr(master, &before), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      if (login_tty(slave) != 0) _exit(125);
      setenv("TERM", "xterm-256color", 1);
      setenv("ORBANDEL_MACHINE_FRONTEND", "terminal", 1);
      setenv("ORBANDEL_MACHINE_AUDIO", "off", 1);
      setenv("ORBANDEL_MACHINE_CARD", "off", 1);
      char name[] = "orbandel";
      char* argv[] = {name, nullptr};
      _exit(RunOnMachine(1, argv, way.program));
    }
    close(slave);
    pc::VtermScreen terminal(80, 25);
    bool shown = false;
    int nudges = 0;
    int status = 0;
    bool ended = false;
    const auto start = std::chrono::steady_clock::now();
    while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
      pollfd polled{master, POLLIN, 0};
      if (poll(&polled, 1, 20) > 0) {
        char bytes[4096];
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count > 0) terminal.Feed(std::string_view(bytes, static_cast<size_t>(count)));
      }
      if (!shown && terminal.At(7, 3).character == U'Q') {
        shown = true;
        // While the program runs the terminal is in raw mode.
        termios during{};
        tcgetattr(master, &during);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
      }
      const bool nudge_due =
          shown && ((way.nudge == Nudge::kCtrlCTwice && nudges < 2) ||
                    (way.nudge != Nudge::kNone && way.nudge != Nudge::kCtrlCTwice && nudges < 1));
      if (nudge_due) {
        ++nudges;
        if (way.nudge == Nudge::kTerminate) {
          kill(child, SIGTERM);
        } else {
          [[maybe_unused]] const ssize_t written = write(master, "\x03", 1);
        }
      }
      if (waitpid(child, &status, WNOHANG) == child) ended = true;
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(master);
      ADD_FAILURE() << "the program did not end";
      continue;
    }
    // What is left to read, after the program has gone.
    for (;;) {
      char bytes[4096];
      pollfd polled{master, POLLIN, 0};
      if (poll(&polled, 1, 50) <= 0) break;
      const ssize_t count = read(master, bytes, sizeof bytes);
      if (count <= 0) break;
      terminal.Feed(std::string_view(bytes, static_cast<size_t>(count)));
    }
    EXPECT_TRUE(shown) << "the program's screen reached the terminal";
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EXPECT_EQ(code, way.status);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_NE(terminal.At(7, 3).character, U'Q') << "the main screen is back";
    if (way.nudge != Nudge::kCtrlCTwice && way.status < 128) {
      // What the program wrote through the console, on the main screen.
      std::string text;
      for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
          text.push_back(static_cast<char>(terminal.At(column, row).character));
      EXPECT_NE(text.find("said on the way"), std::string::npos);
    }
    close(master);
  }
}

}  // namespace
