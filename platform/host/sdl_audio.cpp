#include "platform/host/sdl_audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace pc::host {

namespace {

// The card's own rate with up to 14 voices: most modules' sound then reaches
// the device as the card made it, without resampling; other rates, or a
// device that will not take this one, go through the resampler.
constexpr int kDesiredRate = 44100;
constexpr int kCallbackFrames = 1024;
// The card renders this far ahead of what is heard, as with the window.
constexpr MachineTime kLead = 100 * kNanosecondsPerMillisecond;

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> self(new SdlAudio);
  SDL_AudioSpec desired{};
  desired.freq = kDesiredRate;
  desired.format = AUDIO_S16SYS;
  desired.channels = 2;
  desired.samples = kCallbackFrames;
  desired.callback = &SdlAudio::Callback;
  desired.userdata = self.get();
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  self->rate_hz_ = static_cast<uint32_t>(obtained.freq);
  self->callback_frames_ = obtained.samples;
  self->ring_ = std::make_unique<AudioRing>(self->rate_hz_);
  self->ring_sink_ = std::make_unique<RingSink>(*self->ring_, self->rate_hz_);
  self->device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return self;
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

ClockPacing SdlAudio::Pacing(FrameMailbox* frames) {
  ClockPacing pacing;
  pacing.frames = frames;
  pacing.audio = &position_;
  pacing.device_rate_hz = rate_hz_;
  pacing.callback_frames = callback_frames_;
  pacing.lead = kLead;
  return pacing;
}

// On SDL's audio thread: drain the ring, fill what is missing with silence,
// which counts as played so the clock keeps time; a ring far past the lead
// (after a stall) is cut back to it.
void SdlAudio::Callback(void* self_pointer, uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudio*>(self_pointer);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const size_t lead_frames = static_cast<size_t>(kLead * self->rate_hz_ / kNanosecondsPerSecond);
  if (self->ring_->AvailableFrames() > 2 * lead_frames + frames)
    self->ring_->DiscardDownTo(lead_frames);
  const size_t read = self->ring_->Read(samples, frames);
  std::memset(samples + read * 2, 0, (frames - read) * 4);
  self->position_.Played(frames);
}

void SdlAudio::ReportDroppedSound() const {
  const uint64_t dropped = ring_->dropped_frames();
  if (dropped == 0) return;
  std::fprintf(stderr,
               "Orbandel machine: %.2f s of sound (%llu frames) never reached the audio device\n",
               static_cast<double>(dropped) / rate_hz_, static_cast<unsigned long long>(dropped));
}

}  // namespace pc::host
