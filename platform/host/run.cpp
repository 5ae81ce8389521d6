// RunOnMachine: settings, machine, front end, clock and the program's thread.
//
// With a window, SDL lives on the main thread and the program runs on a
// thread of its own, which builds the machine and so is its foreground. The
// clock thread advances machine time in real time. However the program ends
// (returning, or DosExit from anywhere inside it), the foreground shuts the
// host down in the same order: clock thread, audio sinks, window.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_stream.h"
#include "platform/audio/wav_writer.h"
#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"
#include "platform/host/clock_thread.h"
#include "platform/host/host.h"
#include "platform/host/machine_script.h"
#include "platform/host/sdl_window.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace pc::host {

namespace {

struct Session {
  MachineSettings settings;
  std::vector<ScriptCommand> script;
  SdlWindow* window = nullptr;
  std::unique_ptr<WavWriter> wav;
  std::unique_ptr<TeeSink> tee;
  std::unique_ptr<ClockThread> clock;
  bool shut_down = false;

  // The foreground waits here for the main thread to close the window.
  std::mutex mutex;
  std::condition_variable window_closed_signal;
  bool window_closed = false;
};

// Lives until the process ends: a DosExit on the program's thread ends the
// process while the main thread still waits on it.
Session* session = nullptr;

void SetHostTitle(std::string_view title) {
  if (session != nullptr && session->window != nullptr) session->window->SetTitle(title);
}

void StartAudio(Session& state) {
  AudioSink* device = state.window != nullptr ? state.window->audio_sink() : nullptr;
  if (!state.settings.wav_capture_path.empty()) {
    state.wav = std::make_unique<WavWriter>();
    if (!state.wav->Open(state.settings.wav_capture_path)) {
      std::fprintf(stderr, "Orbandel machine: cannot write the WAV capture %s (%s)\n",
                   state.settings.wav_capture_path.c_str(), state.wav->error().c_str());
      state.wav.reset();
    }
  }
  if (device != nullptr && state.wav) {
    state.tee = std::make_unique<TeeSink>(*device, *state.wav);
    SetAudioSink(state.tee.get());
  } else if (device != nullptr) {
    SetAudioSink(device);
  } else {
    SetAudioSink(state.wav.get());
  }
}

void StartClock(Session& state, Machine& machine) {
  if (state.settings.stepped_clock) return;
  const ClockPacing pacing = state.window != nullptr ? state.window->Pacing() : ClockPacing{};
  state.clock = std::make_unique<ClockThread>(machine, pacing);
}

// On the foreground, with the processor held: the program is ending.
void ShutDown(uint8_t /*exit_code*/) {
  Session& state = *session;
  if (state.shut_down) return;
  state.shut_down = true;
  if (state.clock) state.clock->Stop(true);
  SetAudioSink(nullptr);
  if (state.wav && !state.wav->Close()) {
    std::fprintf(stderr, "Orbandel machine: the WAV capture %s is incomplete (%s)\n",
                 state.settings.wav_capture_path.c_str(), state.wav->error().c_str());
  }
  if (state.window != nullptr) {
    state.window->RequestStop();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.window_closed_signal.wait(lock, [&] { return state.window_closed; });
  }
  std::fflush(stdout);
}

int RunProgram(Session& state, int (*program_main)()) {
  Machine machine(state.settings);
  InstallHostSetTitle(&SetHostTitle);
  SetHostExitNotifier(&ShutDown);
  StartAudio(state);
  std::unique_ptr<MachineScript> script;
  if (!state.settings.script_path.empty()) {
    script = std::make_unique<MachineScript>(machine, state.script);
    script->Start();
  }
  StartClock(state, machine);
  const int exit_code = program_main();
  ShutDown(static_cast<uint8_t>(exit_code));
  SetHostExitNotifier(nullptr);
  InstallHostSetTitle(nullptr);
  return exit_code;
}

int RunWindowed(Session& state, std::unique_ptr<SdlWindow> window, int (*program_main)()) {
  state.window = window.get();
  int exit_code = 0;
  std::thread program([&] { exit_code = RunProgram(state, program_main); });
  if (!window->Run()) {
    // Closed twice while the program carried on: end without waiting for it.
    std::fflush(stdout);
    std::_Exit(0);
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.window = nullptr;
  }
  window->ReportDroppedSound();
  window.reset();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.window_closed = true;
  }
  state.window_closed_signal.notify_all();
  program.join();
  return exit_code;
}

}  // namespace

}  // namespace pc::host

int RunOnMachine(int argc, char** argv, int (*program_main)()) {
  pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  if (settings.program_arguments.empty()) {
    for (int index = 1; index < argc; ++index) settings.program_arguments.emplace_back(argv[index]);
  }
  return RunOnMachine(settings, program_main);
}

int RunOnMachine(const pc::MachineSettings& settings, int (*program_main)()) {
  using namespace pc::host;
  session = new Session;
  Session& state = *session;
  state.settings = settings;
  if (!state.settings.script_path.empty()) {
    std::string error;
    if (!ReadMachineScript(state.settings.script_path, state.script, error)) {
      std::fprintf(stderr, "Orbandel machine: script %s\n", error.c_str());
      return 1;
    }
  }
  if (state.settings.fastest_clock) {
    if (state.settings.front_end == pc::FrontEnd::kHeadless) {
      state.settings.stepped_clock = true;
    } else {
      std::fprintf(stderr,
                   "Orbandel machine: ORBANDEL_MACHINE_SPEED=max needs the headless front end; "
                   "the window runs in real time\n");
    }
  }
  if (state.settings.front_end == pc::FrontEnd::kWindow && !state.settings.stepped_clock) {
    std::string error;
    std::unique_ptr<SdlWindow> window =
        SdlWindow::Open(state.settings, state.settings.audio_enabled, error);
    if (window) return RunWindowed(state, std::move(window), program_main);
    std::fprintf(stderr, "Orbandel machine: no window (%s); running headless\n", error.c_str());
  }
  return RunProgram(state, program_main);
}
