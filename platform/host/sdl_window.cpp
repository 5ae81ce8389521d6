#include "platform/host/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/input/host_input.h"
#include "platform/machine/front_end.h"

namespace pc::host {

namespace {

constexpr int kDesiredAudioRate = 48000;
constexpr int kAudioCallbackFrames = 1024;
// The card renders this far ahead of what is heard: enough for the foreground
// to hold the processor for a while (loading a module) without an underrun.
constexpr MachineTime kAudioLead = 100 * kNanosecondsPerMillisecond;
constexpr int kEventWaitMs = 4;

HostKey KeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return static_cast<HostKey>(static_cast<int>(HostKey::kF1) + (code - SDL_SCANCODE_F1));
  }
  switch (code) {
    // clang-format off
    case SDL_SCANCODE_ESCAPE: return HostKey::kEscape;
    case SDL_SCANCODE_PRINTSCREEN: return HostKey::kPrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return HostKey::kScrollLock;
    case SDL_SCANCODE_PAUSE: return HostKey::kPause;
    case SDL_SCANCODE_GRAVE: return HostKey::kGrave;
    case SDL_SCANCODE_1: return HostKey::k1;
    case SDL_SCANCODE_2: return HostKey::k2;
    case SDL_SCANCODE_3: return HostKey::k3;
    case SDL_SCANCODE_4: return HostKey::k4;
    case SDL_SCANCODE_5: return HostKey::k5;
    case SDL_SCANCODE_6: return HostKey::k6;
    case SDL_SCANCODE_7: return HostKey::k7;
    case SDL_SCANCODE_8: return HostKey::k8;
    case SDL_SCANCODE_9: return HostKey::k9;
    case SDL_SCANCODE_0: return HostKey::k0;
    case SDL_SCANCODE_MINUS: return HostKey::kMinus;
    case SDL_SCANCODE_EQUALS: return HostKey::kEquals;
    case SDL_SCANCODE_BACKSPACE: return HostKey::kBackspace;
    case SDL_SCANCODE_TAB: return HostKey::kTab;
    case SDL_SCANCODE_Q: return HostKey::kQ;
    case SDL_SCANCODE_W: return HostKey::kW;
    case SDL_SCANCODE_E: return HostKey::kE;
    case SDL_SCANCODE_R: return HostKey::kR;
    case SDL_SCANCODE_T: return HostKey::kT;
    case SDL_SCANCODE_Y: return HostKey::kY;
    case SDL_SCANCODE_U: return HostKey::kU;
    case SDL_SCANCODE_I: return HostKey::kI;
    case SDL_SCANCODE_O: return HostKey::kO;
    case SDL_SCANCODE_P: return HostKey::kP;
    case SDL_SCANCODE_LEFTBRACKET: return HostKey::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return HostKey::kRightBracket;
    case SDL_SCANCODE_BACKSLASH: return HostKey::kBackslash;
    case SDL_SCANCODE_CAPSLOCK: return HostKey::kCapsLock;
    case SDL_SCANCODE_A: return HostKey::kA;
    case SDL_SCANCODE_S: return HostKey::kS;
    case SDL_SCANCODE_D: return HostKey::kD;
    case SDL_SCANCODE_F: return HostKey::kF;
    case SDL_SCANCODE_G: return HostKey::kG;
    case SDL_SCANCODE_H: return HostKey::kH;
    case SDL_SCANCODE_J: return HostKey::kJ;
    case SDL_SCANCODE_K: return HostKey::kK;
    case SDL_SCANCODE_L: return HostKey::kL;
    case SDL_SCANCODE_SEMICOLON: return HostKey::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE: return HostKey::kApostrophe;
    case SDL_SCANCODE_RETURN: return HostKey::kEnter;
    case SDL_SCANCODE_LSHIFT: return HostKey::kLeftShift;
    case SDL_SCANCODE_Z: return HostKey::kZ;
    case SDL_SCANCODE_X: return HostKey::kX;
    case SDL_SCANCODE_C: return HostKey::kC;
    case SDL_SCANCODE_V: return HostKey::kV;
    case SDL_SCANCODE_B: return HostKey::kB;
    case SDL_SCANCODE_N: return HostKey::kN;
    case SDL_SCANCODE_M: return HostKey::kM;
    case SDL_SCANCODE_COMMA: return HostKey::kComma;
    case SDL_SCANCODE_PERIOD: return HostKey::kPeriod;
    case SDL_SCANCODE_SLASH: return HostKey::kSlash;
    case SDL_SCANCODE_RSHIFT: return HostKey::kRightShift;
    case SDL_SCANCODE_LCTRL: return HostKey::kLeftCtrl;
    case SDL_SCANCODE_LALT: return HostKey::kLeftAlt;
    case SDL_SCANCODE_SPACE: return HostKey::kSpace;
    case SDL_SCANCODE_RALT: return HostKey::kRightAlt;
    case SDL_SCANCODE_RCTRL: return HostKey::kRightCtrl;
    case SDL_SCANCODE_NONUSBACKSLASH: return HostKey::kNonUsBackslash;
    case SDL_SCANCODE_INSERT: return HostKey::kInsert;
    case SDL_SCANCODE_HOME: return HostKey::kHome;
    case SDL_SCANCODE_PAGEUP: return HostKey::kPageUp;
    case SDL_SCANCODE_DELETE: return HostKey::kDelete;
    case SDL_SCANCODE_END: return HostKey::kEnd;
    case SDL_SCANCODE_PAGEDOWN: return HostKey::kPageDown;
    case SDL_SCANCODE_UP: return HostKey::kUp;
    case SDL_SCANCODE_LEFT: return HostKey::kLeft;
    case SDL_SCANCODE_DOWN: return HostKey::kDown;
    case SDL_SCANCODE_RIGHT: return HostKey::kRight;
    case SDL_SCANCODE_NUMLOCKCLEAR: return HostKey::kNumLock;
    case SDL_SCANCODE_KP_DIVIDE: return HostKey::kKeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return HostKey::kKeypadMultiply;
    case SDL_SCANCODE_KP_MINUS: return HostKey::kKeypadMinus;
    case SDL_SCANCODE_KP_PLUS: return HostKey::kKeypadPlus;
    case SDL_SCANCODE_KP_ENTER: return HostKey::kKeypadEnter;
    case SDL_SCANCODE_KP_7: return HostKey::kKeypad7;
    case SDL_SCANCODE_KP_8: return HostKey::kKeypad8;
    case SDL_SCANCODE_KP_9: return HostKey::kKeypad9;
    case SDL_SCANCODE_KP_4: return HostKey::kKeypad4;
    case SDL_SCANCODE_KP_5: return HostKey::kKeypad5;
    case SDL_SCANCODE_KP_6: return HostKey::kKeypad6;
    case SDL_SCANCODE_KP_1: return HostKey::kKeypad1;
    case SDL_SCANCODE_KP_2: return HostKey::kKeypad2;
    case SDL_SCANCODE_KP_3: return HostKey::kKeypad3;
    case SDL_SCANCODE_KP_0: return HostKey::kKeypad0;
    case SDL_SCANCODE_KP_PERIOD: return HostKey::kKeypadPeriod;
    default: return HostKey::kNone;
      // clang-format on
  }
}

uint8_t Modifiers(uint16_t sdl_modifiers) {
  uint8_t modifiers = 0;
  if (sdl_modifiers & KMOD_SHIFT) modifiers |= kHostShift;
  if (sdl_modifiers & KMOD_CTRL) modifiers |= kHostCtrl;
  if (sdl_modifiers & KMOD_ALT) modifiers |= kHostAlt;
  if (sdl_modifiers & KMOD_CAPS) modifiers |= kHostCapsLock;
  if (sdl_modifiers & KMOD_NUM) modifiers |= kHostNumLock;
  if (sdl_modifiers & KMOD_SCROLL) modifiers |= kHostScrollLock;
  return modifiers;
}

uint8_t MouseButtons(uint32_t sdl_buttons) {
  uint8_t buttons = 0;
  if (sdl_buttons & SDL_BUTTON_LMASK) buttons |= kMouseLeft;
  if (sdl_buttons & SDL_BUTTON_RMASK) buttons |= kMouseRight;
  if (sdl_buttons & SDL_BUTTON_MMASK) buttons |= kMouseMiddle;
  return buttons;
}

// The largest 4:3 rectangle centred in an area.
SDL_Rect FourByThree(int width, int height) {
  SDL_Rect rect{0, 0, width, height};
  if (width * 3 > height * 4) {
    rect.w = height * 4 / 3;
    rect.x = (width - rect.w) / 2;
  } else {
    rect.h = width * 3 / 4;
    rect.y = (height - rect.h) / 2;
  }
  return rect;
}

// Whether the renderer draws with the processor: SDL's own software renderer,
// or OpenGL through a software rasteriser (Mesa's llvmpipe or softpipe, as on
// a virtual display without a graphics card). Scaling the whole window there
// at every frame costs far more than the program it shows.
bool DrawsWithProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view renderer_name(reinterpret_cast<const char*>(name));
  return renderer_name.find("llvmpipe") != std::string_view::npos ||
         renderer_name.find("softpipe") != std::string_view::npos ||
         renderer_name.find("Software Rasterizer") != std::string_view::npos;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const MachineSettings& settings, bool want_audio,
                                           std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlWindow> self(new SdlWindow);
  const int scale = std::clamp(settings.window_scale, 1, 8);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  self->window_ =
      SDL_CreateWindow("Orbandel Player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (self->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_ACCELERATED);
  if (self->renderer_ == nullptr)
    self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
  if (self->renderer_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // Without a graphics card the window is drawn by the processor, only where
  // the picture changed, straight into the window's own surface.
  if (DrawsWithProcessor(self->renderer_) &&
      SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(self->window_)) == 4) {
    SDL_DestroyRenderer(self->renderer_);
    self->renderer_ = nullptr;
    // The window's surface itself, not a texture drawn by the same rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_ShowCursor(SDL_DISABLE);

  if (want_audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec desired{};
    desired.freq = kDesiredAudioRate;
    desired.format = AUDIO_S16SYS;
    desired.channels = 2;
    desired.samples = kAudioCallbackFrames;
    desired.callback = &SdlWindow::AudioCallback;
    desired.userdata = self.get();
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device != 0) {
      self->audio_rate_hz_ = static_cast<uint32_t>(obtained.freq);
      self->audio_callback_frames_ = obtained.samples;
      // A second of room: the ring only overflows if the clock ran far ahead.
      self->ring_ = std::make_unique<AudioRing>(self->audio_rate_hz_);
      self->ring_sink_ = std::make_unique<RingSink>(*self->ring_, self->audio_rate_hz_);
      self->audio_device_ = device;
      SDL_PauseAudioDevice(device, 0);
    } else {
      SDL_Log("Orbandel machine: no audio device (%s); running without sound", SDL_GetError());
    }
  }
  return self;
}

SdlWindow::~SdlWindow() {
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

ClockPacing SdlWindow::Pacing() {
  ClockPacing pacing;
  pacing.frames = &frames_;
  if (audio_open()) {
    pacing.audio = &audio_position_;
    pacing.device_rate_hz = audio_rate_hz_;
    pacing.callback_frames = audio_callback_frames_;
    pacing.lead = kAudioLead;
  }
  return pacing;
}

// On SDL's audio thread: drain the ring, fill what is missing with silence.
// Silence counts as played, so the clock keeps time while the card is quiet
// or absent; a ring that grew far past the lead (after a stall) is cut back.
void SdlWindow::AudioCallback(void* self_pointer, uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlWindow*>(self_pointer);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const size_t lead_frames =
      static_cast<size_t>(kAudioLead * self->audio_rate_hz_ / kNanosecondsPerSecond);
  if (self->ring_->AvailableFrames() > 2 * lead_frames + frames)
    self->ring_->DiscardDownTo(lead_frames);
  const size_t read = self->ring_->Read(samples, frames);
  std::memset(samples + read * 2, 0, (frames - read) * 4);
  self->audio_position_.Played(frames);
}

void SdlWindow::SetTitle(std::string_view cp437_title) {
  std::lock_guard<std::mutex> lock(title_mutex_);
  pending_title_ = Cp437ToUtf8(cp437_title, Cp437Controls::kSymbols);
  title_changed_ = true;
}

void SdlWindow::ReportPointer(int x, int y) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const SDL_Rect area = FourByThree(width, height);
  if (area.w <= 0 || area.h <= 0) return;
  const double x_fraction = std::clamp(static_cast<double>(x - area.x) / area.w, 0.0, 1.0);
  const double y_fraction = std::clamp(static_cast<double>(y - area.y) / area.h, 0.0, 1.0);
  MouseSetHostPointer(x_fraction, y_fraction, MouseButtons(SDL_GetMouseState(nullptr, nullptr)));
}

void SdlWindow::HandleEvent(const void* event_pointer) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(event_pointer);
  switch (event.type) {
    case SDL_QUIT:
      ++close_requests_;
      HostRequestClose();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HostKey key = KeyFromScancode(event.key.keysym.scancode);
      if (key == HostKey::kNone) break;
      const uint8_t modifiers = Modifiers(event.key.keysym.mod);
      if (event.type == SDL_KEYDOWN) {
        KeyboardPressKey(key, modifiers);
      } else {
        KeyboardReleaseKey(key, modifiers);
      }
      break;
    }
    case SDL_MOUSEMOTION: ReportPointer(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: ReportPointer(event.button.x, event.button.y); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      break;
    default: break;
  }
}

void SdlWindow::Present() {
  if (renderer_ == nullptr) {
    DrawOnSurface(true);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (have_frame_ && texture_ != nullptr) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect area = FourByThree(width, height);
    SDL_RenderCopy(renderer_, texture_, nullptr, &area);
  }
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ReportUnshowable(const char* reason) {
  // Said once a size, however often a screen of that size comes.
  if (frame_.width == failed_width_ && frame_.height == failed_height_) return;
  std::fprintf(stderr, "Orbandel machine: cannot show the %dx%d screen (%s)\n", frame_.width,
               frame_.height, reason);
  failed_width_ = frame_.width;
  failed_height_ = frame_.height;
}

bool SdlWindow::UpdateTexture() {
  if (texture_ == nullptr || texture_width_ != frame_.width || texture_height_ != frame_.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    have_frame_ = false;
    texture_width_ = frame_.width;
    texture_height_ = frame_.height;
    // A size that failed once is not tried again on every frame.
    if (frame_.width == failed_width_ && frame_.height == failed_height_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 frame_.width, frame_.height);
    if (texture_ == nullptr) {
      ReportUnshowable(SDL_GetError());
      Present();
      return false;
    }
    have_frame_ = true;
    SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), frame_.width * 4);
    return true;
  }
  // The rows from the first to the last that changed.
  int top = 0;
  int bottom = frame_.height;
  if (!changes_.resized) {
    while (top < bottom && changes_.first[top] == changes_.end[top]) ++top;
    while (bottom > top && changes_.first[bottom - 1] == changes_.end[bottom - 1]) --bottom;
  }
  const SDL_Rect rows{0, top, frame_.width, bottom - top};
  SDL_UpdateTexture(texture_, &rows, frame_.pixels.data() + size_t(top) * frame_.width,
                    frame_.width * 4);
  return true;
}

void SdlWindow::DrawOnSurface(bool everything) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || frame_.width == 0 || frame_.height == 0) {
    ReportUnshowable(surface == nullptr ? SDL_GetError() : "no pixels");
    return;
  }
  const SDL_Rect area = FourByThree(surface->w, surface->h);
  if (area.w <= 0 || area.h <= 0) return;
  // Four bytes a pixel (checked when the window opened); the usual layout
  // takes the frame's pixels as they are.
  const bool direct = surface->format->Rmask == 0xFF0000 && surface->format->Gmask == 0x00FF00 &&
                      surface->format->Bmask == 0x0000FF;
  if (everything || surface->w != surface_width_ || surface->h != surface_height_) {
    everything = true;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  // Nearest pixel: window column x of the area shows frame column source_x[x].
  source_x_.resize(static_cast<size_t>(area.w));
  for (int x = 0; x < area.w; ++x) source_x_[x] = static_cast<uint16_t>(x * frame_.width / area.w);
  std::vector<SDL_Rect> rects;
  SDL_LockSurface(surface);
  const uint32_t* scaled_row = nullptr;  // the window row last drawn from source_row
  int scaled_source = -1;
  for (int y = 0; y < area.h; ++y) {
    const int source_y = y * frame_.height / area.h;
    const int first = everything ? 0 : changes_.first[source_y];
    const int end = everything ? frame_.width : changes_.end[source_y];
    if (first == end) continue;
    // The window columns whose source lies in first..end - 1.
    const int left = (first * area.w + frame_.width - 1) / frame_.width;
    const int right = (end * area.w + frame_.width - 1) / frame_.width;
    auto* row = static_cast<uint8_t*>(surface->pixels) + size_t(area.y + y) * surface->pitch;
    auto* out = reinterpret_cast<uint32_t*>(row) + area.x;
    if (scaled_source == source_y) {
      // The rows a frame row is stretched over are alike: copy the first.
      std::memcpy(out + left, scaled_row + left, size_t(right - left) * 4);
    } else {
      const uint32_t* source = frame_.pixels.data() + size_t(source_y) * frame_.width;
      for (int x = left; x < right; ++x) {
        const uint32_t pixel = source[source_x_[x]];
        out[x] = direct ? pixel
                        : SDL_MapRGB(surface->format, static_cast<uint8_t>(pixel >> 16),
                                     static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
      }
      scaled_row = out;
      scaled_source = source_y;
    }
    const SDL_Rect rect{area.x + left, area.y + y, right - left, 1};
    if (!rects.empty() && rects.back().x == rect.x && rects.back().w == rect.w &&
        rects.back().y + rects.back().h == rect.y) {
      ++rects.back().h;
    } else {
      rects.push_back(rect);
    }
  }
  SDL_UnlockSurface(surface);
  if (everything) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
}

bool SdlWindow::Run() {
  while (!stop_.load(std::memory_order_acquire)) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kEventWaitMs)) {
      do {
        HandleEvent(&event);
      } while (SDL_PollEvent(&event));
    }
    // A second close while the program carries on ends the session anyway.
    if (close_requests_ >= 2) return false;
    {
      std::lock_guard<std::mutex> lock(title_mutex_);
      if (title_changed_) {
        SDL_SetWindowTitle(window_, pending_title_.c_str());
        title_changed_ = false;
      }
    }
    VideoSnapshotPtr snapshot = frames_.Take();
    if (!snapshot) continue;
    UpdateVideoFrame(*snapshot, shown_snapshot_.get(), frame_, changes_);
    const MachineTime snapshot_time = VideoSnapshotTime(*snapshot);
    shown_snapshot_ = std::move(snapshot);
    // Most screens stand still between frames: show only what changed.
    if (!changes_.Any()) continue;
    have_frame_ = true;
    if (renderer_ == nullptr) {
      DrawOnSurface(changes_.resized);
    } else {
      if (!UpdateTexture()) continue;
      Present();
    }
    if (const FrameTrace& trace = CurrentFrameTrace(); trace.shown != nullptr) {
      trace.shown(snapshot_time, frames_.display_time(), AudioPosition::SteadyNs());
    }
  }
  return true;
}

void SdlWindow::Show(const VideoFrame& frame) {
  frame_ = frame;
  changes_.resized = true;
  if (renderer_ == nullptr) {
    have_frame_ = true;
    DrawOnSurface(true);
    return;
  }
  if (!UpdateTexture()) return;
  have_frame_ = true;
  Present();
}

void SdlWindow::ReportDroppedSound() const {
  if (!ring_) return;
  const uint64_t dropped = ring_->dropped_frames();
  if (dropped == 0) return;
  std::fprintf(
      stderr, "Orbandel machine: %.2f s of sound (%llu frames) never reached the audio device\n",
      static_cast<double>(dropped) / audio_rate_hz_, static_cast<unsigned long long>(dropped));
}

}  // namespace pc::host
