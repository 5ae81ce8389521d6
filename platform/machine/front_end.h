#pragma once
// What a host front end (the window, headless, or a test harness) installs in
// the machine: where the card's sound goes, what happens when the program
// ends, runs the DOS shell or sets its title, the window's close request, and
// where the console's host copy goes. None of it is the DOS program's API;
// the DOS and multiplex services and the card call the machine side below.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// --- sound ----------------------------------------------------------------------

// Where the sound card's rendered output goes: a ring feeding the audio
// device, a WAV file, or nothing.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Interleaved 16-bit stereo frames at the card's current output rate.
  virtual void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) = 0;
};

// The sink of the current machine; nullptr discards the output. Set before the
// clock runs; the card reads it on the clock thread.
void SetAudioSink(AudioSink* sink);
AudioSink* GetAudioSink();

// --- the program's end, the DOS shell and the title ---------------------------------

// A test harness takes over the end of the program: DosExit calls the hook,
// which must not return (it throws or jumps back into the harness). Without
// one DosExit flushes standard output, tells the front end (below) and ends
// the host process. nullptr removes the hook.
using ExitHook = void (*)(uint8_t exit_code);
void SetExitHook(ExitHook hook);
// The front end's last word before the host process ends (restore the
// terminal, close the window, stop the clock thread).
using HostExitNotifier = void (*)(uint8_t exit_code);
void SetHostExitNotifier(HostExitNotifier notifier);
// DosExec hands the host terminal to the user's shell: the front end is told
// before (starting true) and after (false), to give the terminal up and take
// it back.
using HostShellHook = void (*)(bool starting);
void SetHostShellHook(HostShellHook hook);
// The front end's title setter; the multiplex title call hands its text over
// (CP437, at most 127 characters).
using HostSetTitle = void (*)(std::string_view title);
void InstallHostSetTitle(HostSetTitle hook);

// --- window close ---------------------------------------------------------------

// Any thread: the user closed the window. The program sees it through
// HostCloseRequested (host_events.h); a waiting foreground is woken.
void HostRequestClose();

// --- the console's host copy --------------------------------------------------------

// Where the console's copy for the host goes: the host's standard output by
// default; a test or the harness may collect it instead (nullptr: stdout).
// Kept with the current machine's console.
using ConsoleHostSink = void (*)(std::string_view text, void* context);
void ConsoleSetHostSink(ConsoleHostSink sink, void* context);

// --- the machine side -------------------------------------------------------------

// DosExit: the exit hook, when one is installed (it does not return).
void RunExitHook(uint8_t exit_code);
void NotifyHostExit(uint8_t exit_code);
void NotifyHostShell(bool starting);
void ShowHostTitle(std::string_view title);

}  // namespace pc
