// Program execution and termination, and the IOCTL and free-space answers
// for the drives.
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/front_end.h"
#include "platform/machine/host_events.h"
#include "platform/machine/machine.h"

namespace {

// While the shell runs, Ctrl+C and Ctrl+\ at the terminal are the shell's:
// the player ignores them, as system() does, and the shell gets them back.
class ShellSignals {
 public:
  ShellSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_interrupt_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~ShellSignals() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  ShellSignals(const ShellSignals&) = delete;
  ShellSignals& operator=(const ShellSignals&) = delete;

  // In the child, before it becomes the shell.
  void RestoreInChild() const {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
};

// Waits for the shell to end. Closing the window ends the player from
// anywhere, so a close request hangs the shell up, as closing its terminal
// would, and the wait goes on until it has gone.
pid_t WaitForShell(pid_t child, int& status) {
  constexpr timespec kLookAgain{0, 20'000'000};
  bool hung_up = false;
  for (;;) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != 0) return waited;
    if (!hung_up && HostCloseRequested()) {
      kill(child, SIGHUP);
      hung_up = true;
    }
    nanosleep(&kLookAgain, nullptr);
  }
}

}  // namespace

using pc::DosServices;

// The named program must exist; what runs is the host user's own shell, in
// the terminal that started the player, since a DOS command processor has
// no meaning on the host. The machine goes on (the music plays) meanwhile.
uint16_t DosExec(std::string_view program, std::string_view /*command_tail*/, uint8_t& exit_code) {
  pc::DosYield();
  exit_code = 0;
  pc::ResolvedPath resolved;
  if (const uint16_t error = DosServices::Current().ResolvePath(program, false, resolved))
    return error;
  if (resolved.is_directory) return kDosFileNotFound;

  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  std::fflush(stdout);
  std::cout.flush();
  // A pipe that closes on a successful exec tells a shell that could not
  // start from one that ended with any status of its own.
  int exec_failed[2];
  if (pipe2(exec_failed, O_CLOEXEC) != 0) return kDosTooManyOpenFiles;
  pc::NotifyHostShell(true);
  int status = 0;
  pid_t child = -1;
  pid_t waited = -1;
  int child_error = 0;
  ssize_t error_bytes = 0;
  {
    const ShellSignals signals;
    child = fork();
    if (child == 0) {
      signals.RestoreInChild();
      execl(shell, shell, static_cast<char*>(nullptr));
      execl("/bin/sh", "/bin/sh", static_cast<char*>(nullptr));
      const int error = errno;
      if (write(exec_failed[1], &error, sizeof error) < 0) _exit(127);
      _exit(127);
    }
    close(exec_failed[1]);
    if (child > 0) {
      const bool machine = pc::Machine::Exists();
      if (machine) pc::Machine::Current().ReleaseProcessor();
      do {
        error_bytes = read(exec_failed[0], &child_error, sizeof child_error);
      } while (error_bytes < 0 && errno == EINTR);
      waited = WaitForShell(child, status);
      if (machine) pc::Machine::Current().AcquireProcessor();
    }
    close(exec_failed[0]);
  }
  pc::NotifyHostShell(false);
  if (child < 0) return kDosInsufficientMemory;
  if (waited < 0 || error_bytes > 0) return kDosFileNotFound;
  exit_code = WIFEXITED(status) ? static_cast<uint8_t>(WEXITSTATUS(status)) : 0xFF;
  return kDosOk;
}

void DosExit(uint8_t exit_code) {
  pc::RunExitHook(exit_code);
  std::fflush(stdout);
  std::cout.flush();
  pc::NotifyHostExit(exit_code);
  std::exit(exit_code);
}

// --- IOCTL and free space ---------------------------------------------------------

uint16_t DosIsRemovable(uint8_t drive, bool& removable) {
  pc::DosYield();
  removable = false;
  if (!DosServices::Current().DriveFromNumber(drive)) return kDosInvalidDrive;
  return kDosOk;  // every drive is a host folder: a fixed disk
}

uint16_t DosIsRemote(uint8_t drive, bool& remote) {
  pc::DosYield();
  remote = false;
  if (!DosServices::Current().DriveFromNumber(drive)) return kDosInvalidDrive;
  return kDosOk;
}

uint16_t DosGetDriveAttributes(uint8_t drive, uint16_t& attributes) {
  pc::DosYield();
  attributes = 0;
  if (!DosServices::Current().DriveFromNumber(drive)) return kDosInvalidDrive;
  return kDosOk;
}

uint16_t DosGetDeviceParameters(uint8_t drive) {
  pc::DosYield();
  return DosServices::Current().DriveFromNumber(drive) ? kDosOk : kDosInvalidDrive;
}

uint16_t DosIoctlReadHandle(uint16_t handle, void*, uint16_t, uint16_t& bytes_read) {
  pc::DosYield();
  bytes_read = 0;
  if (handle >= DosServices::kFirstFileHandle && DosServices::Current().File(handle) == nullptr) {
    return kDosInvalidHandle;
  }
  return kDosInvalidFunction;
}

uint16_t DosIoctlWriteHandle(uint16_t handle, const void*, uint16_t, uint16_t& bytes_written) {
  pc::DosYield();
  bytes_written = 0;
  if (handle >= DosServices::kFirstFileHandle && DosServices::Current().File(handle) == nullptr) {
    return kDosInvalidHandle;
  }
  return kDosInvalidFunction;
}

uint16_t DosIoctlReadDrive(uint8_t drive, void*, uint16_t, uint16_t& bytes_read) {
  pc::DosYield();
  bytes_read = 0;
  return DosServices::Current().DriveFromNumber(drive) ? kDosInvalidFunction : kDosInvalidDrive;
}

uint16_t DosIoctlWriteDrive(uint8_t drive, const void*, uint16_t, uint16_t& bytes_written) {
  pc::DosYield();
  bytes_written = 0;
  return DosServices::Current().DriveFromNumber(drive) ? kDosInvalidFunction : kDosInvalidDrive;
}

uint16_t DosGetFreeSpace(uint8_t drive, uint64_t& free_bytes, uint64_t& total_bytes) {
  pc::DosYield();
  free_bytes = 0;
  total_bytes = 0;
  DosServices& dos = DosServices::Current();
  const std::optional<uint8_t> letter = dos.DriveFromNumber(drive);
  if (!letter) return kDosInvalidDrive;
  struct statvfs info {};
  if (statvfs(dos.DriveRoot(*letter).c_str(), &info) != 0) return kDosInvalidDrive;
  free_bytes = uint64_t{info.f_bavail} * info.f_frsize;
  total_bytes = uint64_t{info.f_blocks} * info.f_frsize;
  return kDosOk;
}
