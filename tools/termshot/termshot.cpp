// orbandel-termshot [--size COLUMNSxROWS] [--pid-file FILE] SCRIPT PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM in a pseudo-terminal of that size (80x25 unless told) with
// TERM=xterm-256color, feeds everything it writes to a terminal emulator and
// follows SCRIPT, one command a line, in real time:
//   wait SECONDS       lets time pass
//   send TEXT          types TEXT; \e \r \n \t \\ and \xHH stand for their bytes
//   shot FILE.png      saves a picture of what the terminal shows
//   text FILE.txt      saves its characters, one line a row
//   resize COLUMNS ROWS  resizes the terminal (the program gets SIGWINCH)
// After the script it waits up to 20 s for the program to end (then ends it)
// and exits with the program's exit status.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/testing/harness.h"
#include "platform/testing/vterm_screen.h"
#include "platform/video/png_file.h"
#include "platform/video/video.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      out.push_back(text[at]);
      continue;
    }
    const char code = text[++at];
    switch (code) {
      case 'e': out.push_back('\x1b'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'x':
        if (at + 2 < text.size() + 1) {
          out.push_back(static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16)));
          at += 2;
        }
        break;
      default: out.push_back(code); break;
    }
  }
  return out;
}

struct Session {
  int master = -1;
  pid_t child = -1;
  pc::VtermScreen* screen = nullptr;

  // Reads what the program wrote for up to milliseconds.
  void Pump(int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd polled{master, POLLIN, 0};
      const int ready = poll(&polled, 1, static_cast<int>(std::max<long long>(left, 0)));
      if (ready > 0) {
        char bytes[65536];
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count > 0) screen->Feed(std::string_view(bytes, static_cast<size_t>(count)));
        if (count <= 0 && errno != EINTR && errno != EAGAIN) return;  // the program ended
      }
      if (left <= 0) return;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  int columns = 80;
  int rows = 25;
  std::string pid_file;
  int next = 1;
  while (next < argc && argv[next][0] == '-' && argv[next][1] == '-') {
    const std::string option = argv[next];
    if (option == "--size" && next + 1 < argc) {
      std::sscanf(argv[next + 1], "%dx%d", &columns, &rows);
      next += 2;
    } else if (option == "--pid-file" && next + 1 < argc) {
      pid_file = argv[next + 1];
      next += 2;
    } else {
      break;
    }
  }
  if (argc - next < 2 || columns < 1 || rows < 1) {
    std::fprintf(stderr,
                 "usage: orbandel-termshot [--size COLUMNSxROWS] [--pid-file FILE] SCRIPT "
                 "PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::ifstream script_file(argv[next]);
  if (!script_file) {
    std::fprintf(stderr, "orbandel-termshot: cannot read %s\n", argv[next]);
    return 2;
  }
  std::vector<std::string> script;
  for (std::string line; std::getline(script_file, line);) script.push_back(line);

  // The machine's ROM font draws the pictures.
  pc::Harness harness;
  const VideoFarPointer font_pointer = VideoRomFont(16);
  const uint8_t* font =
      harness.machine().memory() + uint32_t{font_pointer.segment} * 16 + font_pointer.offset;

  pc::VtermScreen screen(columns, rows);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  // Cells of 8x16 pixels, as the pictures draw them.
  size.ws_xpixel = static_cast<unsigned short>(columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(rows * 16);
  Session session;
  session.screen = &screen;
  session.child = forkpty(&session.master, nullptr, nullptr, &size);
  if (session.child < 0) {
    std::perror("orbandel-termshot: forkpty");
    return 2;
  }
  if (session.child == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execvp(argv[next + 1], argv + next + 1);
    std::perror("orbandel-termshot: exec");
    _exit(127);
  }
  if (!pid_file.empty()) std::ofstream(pid_file) << session.child << "\n";

  int line_number = 0;
  for (const std::string& line : script) {
    ++line_number;
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty() || command[0] == '#') continue;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command == "wait") {
      session.Pump(static_cast<int>(std::stod(rest) * 1000));
    } else if (command == "send") {
      const std::string bytes = Unescape(rest);
      [[maybe_unused]] const ssize_t written = write(session.master, bytes.data(), bytes.size());
      session.Pump(0);
    } else if (command == "shot") {
      session.Pump(0);
      if (!pc::SavePng(rest, screen.Picture({font, 256 * 16})))
        std::fprintf(stderr, "orbandel-termshot: cannot write %s\n", rest.c_str());
    } else if (command == "text") {
      session.Pump(0);
      std::ofstream text(rest);
      for (int row = 0; row < screen.rows(); ++row) {
        std::string utf8;
        for (int column = 0; column < screen.columns(); ++column)
          pc::AppendUtf8(utf8, screen.At(column, row).character);
        while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
        text << utf8 << "\n";
      }
    } else if (command == "resize") {
      std::istringstream size_words(rest);
      size_words >> columns >> rows;
      screen.Resize(columns, rows);
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = static_cast<unsigned short>(rows);
      size.ws_xpixel = static_cast<unsigned short>(columns * 8);
      size.ws_ypixel = static_cast<unsigned short>(rows * 16);
      ioctl(session.master, TIOCSWINSZ, &size);
      session.Pump(0);
    } else {
      std::fprintf(stderr, "orbandel-termshot: line %d: unknown command %s\n", line_number,
                   command.c_str());
    }
  }
  int status = 0;
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < give_up) {
    session.Pump(100);
    if (waitpid(session.child, &status, WNOHANG) == session.child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The terminal's far side is closed once the program has gone.
    usleep(10000);
  }
  std::fprintf(stderr, "orbandel-termshot: the program did not end; ending it\n");
  kill(session.child, SIGTERM);
  session.Pump(2000);
  kill(session.child, SIGKILL);
  waitpid(session.child, &status, 0);
  return 1;
}
