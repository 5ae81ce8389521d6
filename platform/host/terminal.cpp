#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/cp437.h"
#include "platform/input/host_input.h"
#include "platform/machine/front_end.h"

namespace pc::host {

namespace {

// The alternate screen, no line wrap, the cursor hidden, the title saved,
// xterm's report of modified keys (so Ctrl+Enter can be told from Enter),
// mouse reports (every move, SGR form).
constexpr std::string_view kEnterSequence =
    "\x1b[?1049h\x1b[22;0t\x1b[?7l\x1b[?25l\x1b[>4;1m\x1b[?1003h\x1b[?1006h\x1b[0m\x1b[2J";
// Everything back: colours, cursor and its shape, keys, wrap, title, screen.
constexpr std::string_view kLeaveSequence =
    "\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?25h\x1b[0 q\x1b[>4m\x1b[?7h\x1b[23;0t\x1b[?1049l";
// Kitty keeps images apart from the text: they are deleted first.
constexpr std::string_view kDeleteKittyImages = "\x1b_Ga=d\x1b\\";

constexpr int kPollMs = 10;
// Graphics screens are drawn at most this often: pictures cost the terminal
// far more than text.
constexpr uint64_t kPicturePeriodNs = 100'000'000;
// Sixel and kitty images are large (a hundred kilobytes and more each, sent
// whole): eight a second.
constexpr uint64_t kImagePeriodNs = 125'000'000;

// What the signal handlers need, kept where they can reach it safely.
struct TerminalState {
  termios saved{};
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t kitty = 0;  // kitty images may be on the screen
  int wake_write = -1;
  int wake_read = -1;
  // While the terminal is taken, standard error goes to a file (kept_stderr),
  // shown on the terminal (saved_stderr) when it is put back.
  int saved_stderr = -1;
  int kept_stderr = -1;
};
TerminalState terminal_state;

void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: only write, read, lseek, tcsetattr, dup2 and close.
void RestoreTerminal() {
  if (!terminal_state.raw) return;
  terminal_state.raw = 0;
  if (terminal_state.kitty)
    WriteAll(STDOUT_FILENO, kDeleteKittyImages.data(), kDeleteKittyImages.size());
  WriteAll(STDOUT_FILENO, kLeaveSequence.data(), kLeaveSequence.size());
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_state.saved);
  if (terminal_state.saved_stderr < 0) return;
  dup2(terminal_state.saved_stderr, STDERR_FILENO);
  close(terminal_state.saved_stderr);
  terminal_state.saved_stderr = -1;
  if (lseek(terminal_state.kept_stderr, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t bytes = 0;
    while ((bytes = read(terminal_state.kept_stderr, buffer, sizeof buffer)) > 0)
      WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(bytes));
  }
  close(terminal_state.kept_stderr);
  terminal_state.kept_stderr = -1;
}

void Wake(char reason) {
  if (terminal_state.wake_write >= 0) {
    [[maybe_unused]] const ssize_t written = write(terminal_state.wake_write, &reason, 1);
  }
}

void OnResize(int) {
  const int saved_errno = errno;
  Wake('r');
  errno = saved_errno;
}

void OnInterrupt(int) {
  const int saved_errno = errno;
  Wake('c');
  errno = saved_errno;
}

// A crash: the terminal back, then the signal's own end (a core dump).
void OnCrash(int signal_number) {
  RestoreTerminal();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = &OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = &OnInterrupt;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaction(signal_number, &action, nullptr);
  action.sa_handler = &OnCrash;
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(signal_number, &action, nullptr);
  // A terminal that went away is said by write's error, not by a signal.
  signal(SIGPIPE, SIG_IGN);
}

void RemoveSignals() {
  for (const int signal_number :
       {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    signal(signal_number, SIG_DFL);
}

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(const MachineSettings& settings,
                                                         bool want_audio, std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output are not a terminal";
    return nullptr;
  }
  if (tcgetattr(STDIN_FILENO, &terminal_state.saved) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  terminal_state.wake_read = wake[0];
  terminal_state.wake_write = wake[1];
  std::unique_ptr<TerminalFrontEnd> self(new TerminalFrontEnd(settings));
  if (want_audio) {
    std::string audio_error;
    self->audio_ = SdlAudio::Open(audio_error);
    if (!self->audio_) {
      std::fprintf(stderr, "Orbandel machine: no audio device (%s); running without sound\n",
                   audio_error.c_str());
    }
  }
  InstallSignals();
  self->Enter();
  return self;
}

TerminalFrontEnd::TerminalFrontEnd(const MachineSettings& settings)
    : keys_(std::getenv("TERM")), pictures_(settings.terminal_pictures) {}

TerminalFrontEnd::~TerminalFrontEnd() {
  Leave();
  RemoveSignals();
  audio_.reset();
  close(terminal_state.wake_read);
  close(terminal_state.wake_write);
  terminal_state.wake_read = terminal_state.wake_write = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!console_text_.empty()) {
    std::fwrite(console_text_.data(), 1, console_text_.size(), stdout);
    std::fflush(stdout);
  }
}

void TerminalFrontEnd::Enter() {
  termios raw = terminal_state.saved;
  // Every byte as it comes, nothing echoed, Ctrl+C and Ctrl+Z as keys.
  cfmakeraw(&raw);
  raw.c_oflag |= OPOST | ONLCR;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // What the machine says on standard error meanwhile waits in a file.
  if (isatty(STDERR_FILENO)) {
    std::FILE* kept = std::tmpfile();
    if (kept != nullptr) {
      std::fflush(stderr);
      terminal_state.kept_stderr = dup(fileno(kept));
      terminal_state.saved_stderr = dup(STDERR_FILENO);
      dup2(terminal_state.kept_stderr, STDERR_FILENO);
      std::fclose(kept);
    }
  }
  terminal_state.raw = 1;
  WriteAll(STDOUT_FILENO, kEnterSequence.data(), kEnterSequence.size());
  entered_ = true;
  Resize();
}

void TerminalFrontEnd::Leave() {
  if (!entered_) return;
  entered_ = false;
  std::fflush(stderr);
  RestoreTerminal();
}

ClockPacing TerminalFrontEnd::Pacing() {
  if (audio_) return audio_->Pacing(&frames_);
  ClockPacing pacing;
  pacing.frames = &frames_;
  return pacing;
}

void TerminalFrontEnd::ReportDroppedSound() const {
  if (audio_) audio_->ReportDroppedSound();
}

void TerminalFrontEnd::SetTitle(std::string_view cp437_title) {
  std::string title = Cp437ToUtf8(cp437_title, Cp437Controls::kSymbols);
  std::erase(title, '\0');
  std::lock_guard<std::mutex> lock(mutex_);
  pending_title_ = std::move(title);
  title_changed_ = true;
}

void TerminalFrontEnd::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true, std::memory_order_release);
  }
  handed_over_signal_.notify_all();
  Wake('s');
}

void TerminalFrontEnd::KeepConsoleText(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  console_text_.append(text);
}

void TerminalFrontEnd::HandOver(bool starting) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (starting) {
    hand_over_ = true;
    Wake('h');
    handed_over_signal_.wait(lock, [&] { return main_idle_ || stop_.load(); });
    // The main thread waits meanwhile: the terminal is this thread's.
    Leave();
  } else {
    Enter();
    painter_.Invalidate();
    shown_graphics_.reset();
    hand_over_ = false;
    lock.unlock();
    handed_over_signal_.notify_all();
  }
}

void TerminalFrontEnd::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
    size.ws_xpixel = size.ws_ypixel = 0;
  }
  const auto cell_width = static_cast<uint16_t>(size.ws_xpixel / size.ws_col);
  const auto cell_height = static_cast<uint16_t>(size.ws_ypixel / size.ws_row);
  painter_.SetTerminalSize(size.ws_col, size.ws_row);
  pictures_.SetTerminalSize(size.ws_col, size.ws_row, cell_width, cell_height);
  // Everything is drawn again at the new size.
  shown_graphics_.reset();
}

void TerminalFrontEnd::HandleKey(const TerminalKeyPress& press) {
  // Ctrl+C asks the program to end, as closing the window does.
  if (press.key == HostKey::kC && (press.modifiers & (kHostCtrl | kHostAlt)) == kHostCtrl) {
    ++close_requests_;
    HostRequestClose();
    return;
  }
  if (press.mouse) {
    // The pointer's place within the screen or picture, as a fraction.
    const TerminalArea area = showing_picture_ ? pictures_.area() : painter_.area();
    auto fraction = [](int cell, int first, int count) {
      return std::clamp((cell - first + 0.5) / count, 0.0, 1.0);
    };
    MouseSetHostPointer(fraction(press.column, area.left, area.columns),
                        fraction(press.row, area.top, area.rows), press.buttons);
    return;
  }
  if (press.keystroke != 0) {
    KeyboardTypeKeystroke(press.keystroke);
    return;
  }
  KeyboardPressKey(press.key, press.modifiers);
  KeyboardReleaseKey(press.key, 0);
}

void TerminalFrontEnd::ReadInput() {
  char bytes[512];
  const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count > 0) {
    keys_.Push(std::string_view(bytes, static_cast<size_t>(count)));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal went away: the program is asked to end.
    input_closed_ = true;
    ++close_requests_;
    HostRequestClose();
  }
}

void TerminalFrontEnd::HandleWake() {
  char reasons[64];
  ssize_t count = 0;
  bool resized = false;
  while ((count = read(terminal_state.wake_read, reasons, sizeof reasons)) > 0) {
    for (ssize_t index = 0; index < count; ++index) {
      if (reasons[index] == 'r') resized = true;
      if (reasons[index] == 'c') {
        ++close_requests_;
        HostRequestClose();
      }
    }
  }
  if (resized) Resize();
}

void TerminalFrontEnd::Draw(const VideoSnapshot& snapshot) {
  TextCellView view;
  if (VideoSnapshotText(snapshot, view)) {
    if (showing_picture_ && pictures_.mode() != TerminalPictureMode::kBlocks) {
      if (pictures_.mode() == TerminalPictureMode::kKitty) out_ += kDeleteKittyImages;
      painter_.Invalidate();
    }
    showing_picture_ = false;
    shown_graphics_.reset();
    TextGrid(view, grid_);
    painter_.Paint(grid_, out_);
    return;
  }
  const bool fresh = !showing_picture_ || !shown_graphics_;
  UpdateVideoFrame(snapshot, fresh ? nullptr : shown_graphics_.get(), frame_, changes_);
  if (!fresh && !changes_.Any()) return;
  showing_picture_ = true;
  if (pictures_.mode() == TerminalPictureMode::kBlocks) {
    pictures_.DrawCells(frame_, grid_);
    painter_.Paint(grid_, out_);
    return;
  }
  if (fresh) out_ += "\x1b[0m\x1b[2J";
  if (pictures_.mode() == TerminalPictureMode::kKitty) {
    // Each picture replaces the one before instead of piling up.
    out_ += kDeleteKittyImages;
    terminal_state.kitty = 1;
  }
  painter_.HideCursor(out_);
  pictures_.DrawImage(frame_, out_);
  painter_.Invalidate();
}

void TerminalFrontEnd::Flush() {
  if (out_.empty()) return;
  WriteAll(STDOUT_FILENO, out_.data(), out_.size());
  out_.clear();
}

bool TerminalFrontEnd::Run() {
  while (!stop_.load(std::memory_order_acquire)) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (hand_over_) {
        main_idle_ = true;
        handed_over_signal_.notify_all();
        handed_over_signal_.wait(lock, [&] { return !hand_over_ || stop_.load(); });
        main_idle_ = false;
        continue;
      }
      if (title_changed_) {
        out_ += "\x1b]2;" + pending_title_ + "\x07";
        title_changed_ = false;
      }
    }
    pollfd polled[2] = {{input_closed_ ? -1 : STDIN_FILENO, POLLIN, 0},
                        {terminal_state.wake_read, POLLIN, 0}};
    const int ready = poll(polled, 2, keys_.Pending() ? keys_.wait_ms() : kPollMs);
    if (ready > 0 && (polled[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput();
    if (ready > 0 && (polled[1].revents & POLLIN)) HandleWake();
    TerminalKeyPress press;
    while (keys_.Next(press, false)) HandleKey(press);
    // An Esc with nothing after it within the wait is the Esc key.
    if (ready == 0 && keys_.Pending()) {
      while (keys_.Next(press, true)) HandleKey(press);
    }
    if (close_requests_ >= 2) {
      Leave();
      return false;
    }
    if (VideoSnapshotPtr snapshot = frames_.Take()) {
      TextCellView view;
      if (VideoSnapshotText(*snapshot, view)) {
        waiting_.reset();
        Draw(*snapshot);
      } else {
        waiting_ = std::move(snapshot);
      }
    }
    const uint64_t now = AudioPosition::SteadyNs();
    if (waiting_ && now >= next_picture_ns_) {
      Draw(*waiting_);
      shown_graphics_ = std::move(waiting_);
      next_picture_ns_ = now + (pictures_.mode() == TerminalPictureMode::kBlocks ? kPicturePeriodNs
                                                                                 : kImagePeriodNs);
    }
    Flush();
  }
  return true;
}

}  // namespace pc::host
