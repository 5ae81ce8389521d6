#pragma once
// The window front end: SDL2 shows the screen scaled into the window at 4:3,
// hands keys to the keyboard and the pointer to the mouse driver, plays the
// card's output through an SDL audio device and shows the host title.
// Everything SDL is done on the thread that opened it (the main thread).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_stream.h"
#include "platform/host/clock_thread.h"
#include "platform/machine/machine_settings.h"
#include "platform/video/video_frame.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pc::host {

class SdlWindow {
 public:
  // Opens the window, and the audio device when want_audio. Returns nullptr
  // with a reason when there is no display.
  static std::unique_ptr<SdlWindow> Open(const MachineSettings& settings, bool want_audio,
                                         std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool audio_open() const { return audio_device_ != 0; }
  // Pacing for the clock thread: audio-paced while the device is open.
  ClockPacing Pacing();
  // The sink the card's output goes to (nullptr without audio).
  AudioSink* audio_sink() { return ring_sink_.get(); }

  // Any thread.
  void SetTitle(std::string_view cp437_title);
  void RequestStop() { stop_.store(true, std::memory_order_release); }

  // Runs the window until RequestStop. Returns false when the user insisted on
  // closing (a second close while the program did not end).
  bool Run();

  // Main thread: shows a rendered screen (unless it is the one shown). A
  // screen whose texture cannot be made is said once on standard error.
  void Show(const VideoFrame& frame);
  // Once the clock has stopped: says on standard error how much sound never
  // reached the audio device, if any did not.
  void ReportDroppedSound() const;

 private:
  SdlWindow() = default;
  static void AudioCallback(void* self, uint8_t* stream, int bytes);
  void HandleEvent(const void* event);
  void Present();
  // The changed rows of the frame into the texture; false without a texture.
  bool UpdateTexture();
  // A frame of this size cannot be shown: said once a size.
  void ReportUnshowable(const char* reason);
  // Without a renderer: the changed pixels (or all of them) scaled into the
  // window's surface, and only those passed on to the display.
  void DrawOnSurface(bool everything);
  void ReportPointer(int x, int y);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  int failed_width_ = -1;  // the size whose texture could not be made
  int failed_height_ = -1;
  VideoFrame frame_;
  FrameChanges changes_;
  VideoSnapshotPtr shown_snapshot_;
  int surface_width_ = 0;
  int surface_height_ = 0;
  std::vector<uint16_t> source_x_;
  FrameMailbox frames_;

  uint32_t audio_device_ = 0;
  uint32_t audio_rate_hz_ = 0;
  uint32_t audio_callback_frames_ = 0;
  std::unique_ptr<AudioRing> ring_;
  std::unique_ptr<RingSink> ring_sink_;
  AudioPosition audio_position_;

  std::mutex title_mutex_;
  std::string pending_title_;
  bool title_changed_ = false;

  std::atomic<bool> stop_{false};
  int close_requests_ = 0;
  bool have_frame_ = false;
};

}  // namespace pc::host
