#pragma once
// The terminal front end: the machine's screen in the terminal that started
// it (text modes cell for cell, graphics modes as pictures), keys from the
// terminal, sound through SDL audio without a window, the host title as the
// terminal's title. The terminal is put back as it was on every way out:
// the program's end, Ctrl+C, a signal, a crash.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/host/clock_thread.h"
#include "platform/host/sdl_audio.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_painter.h"
#include "platform/host/terminal_pictures.h"
#include "platform/machine/machine_settings.h"
#include "platform/video/video_frame.h"

namespace pc::host {

class TerminalFrontEnd {
 public:
  // Takes over the terminal on standard input and output; nullptr with a
  // reason when they are not a terminal.
  static std::unique_ptr<TerminalFrontEnd> Open(const MachineSettings& settings, bool want_audio,
                                                std::string& error);
  // Puts the terminal back, then shows what the program and the machine
  // wrote meanwhile.
  ~TerminalFrontEnd();
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  ClockPacing Pacing();
  AudioSink* audio_sink() { return audio_ ? audio_->sink() : nullptr; }

  // Any thread.
  void SetTitle(std::string_view cp437_title);
  void RequestStop();
  // The program's thread: the DOS shell takes the terminal (starting) or
  // gives it back.
  void HandOver(bool starting);
  // The console's copy of what the program writes, kept for after.
  void KeepConsoleText(std::string_view text);

  // Runs until RequestStop. Returns false, with the terminal put back, when
  // the user insisted on ending (Ctrl+C twice while the program carried on).
  bool Run();
  void ReportDroppedSound() const;

 private:
  TerminalFrontEnd(const MachineSettings& settings);
  void Enter();
  void Leave();
  void ReadInput();
  void HandleKey(const TerminalKeyPress& press);
  void HandleWake();
  void Resize();
  void Draw(const VideoSnapshot& snapshot);
  void Flush();

  std::unique_ptr<SdlAudio> audio_;
  FrameMailbox frames_;
  TerminalKeys keys_;
  TerminalPainter painter_;
  TerminalPictures pictures_;
  TerminalGrid grid_;
  VideoFrame frame_;
  FrameChanges changes_;
  VideoSnapshotPtr shown_graphics_;  // the last graphics screen drawn
  VideoSnapshotPtr waiting_;         // a graphics screen not yet due
  uint64_t next_picture_ns_ = 0;
  bool showing_picture_ = false;
  std::string out_;

  bool entered_ = false;
  bool input_closed_ = false;
  int close_requests_ = 0;
  std::atomic<bool> stop_{false};

  std::mutex mutex_;  // the title, the hand-over and the kept console text
  std::condition_variable handed_over_signal_;
  bool hand_over_ = false;  // the shell has (or wants) the terminal
  bool main_idle_ = false;  // the main thread has let go of it
  std::string pending_title_;
  bool title_changed_ = false;
  std::string console_text_;
};

}  // namespace pc::host
