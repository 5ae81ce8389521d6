// The hooks a front end installs, and the window's close request. The hooks
// are set before the program runs and read on the foreground; the audio sink
// and the close request are also touched by the clock and host threads.
#include "platform/machine/front_end.h"

#include <atomic>

#include "platform/machine/host_events.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

std::atomic<AudioSink*> audio_sink{nullptr};
ExitHook exit_hook = nullptr;
HostExitNotifier host_exit_notifier = nullptr;
HostShellHook host_shell_hook = nullptr;
HostSetTitle host_set_title = nullptr;
std::atomic<bool> close_requested{false};

}  // namespace

void SetAudioSink(AudioSink* sink) { audio_sink.store(sink, std::memory_order_release); }

AudioSink* GetAudioSink() { return audio_sink.load(std::memory_order_acquire); }

void SetExitHook(ExitHook hook) { exit_hook = hook; }

void SetHostExitNotifier(HostExitNotifier notifier) { host_exit_notifier = notifier; }

void SetHostShellHook(HostShellHook hook) { host_shell_hook = hook; }

void InstallHostSetTitle(HostSetTitle hook) { host_set_title = hook; }

void HostRequestClose() {
  close_requested.store(true, std::memory_order_release);
  if (Machine::Exists()) Machine::Current().WakeForeground();
}

void RunExitHook(uint8_t exit_code) {
  if (exit_hook != nullptr) exit_hook(exit_code);
}

void NotifyHostExit(uint8_t exit_code) {
  if (host_exit_notifier != nullptr) host_exit_notifier(exit_code);
}

void NotifyHostShell(bool starting) {
  if (host_shell_hook != nullptr) host_shell_hook(starting);
}

void ShowHostTitle(std::string_view title) {
  if (host_set_title != nullptr) host_set_title(title);
}

}  // namespace pc

bool HostCloseRequested() { return pc::close_requested.load(std::memory_order_acquire); }

void HostClearCloseRequest() { pc::close_requested.store(false, std::memory_order_release); }
