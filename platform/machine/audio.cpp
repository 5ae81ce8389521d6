#include "platform/machine/audio.h"

#include <atomic>

namespace pc {

namespace {
// Set by the front end before the clock runs; read by the card on the clock thread.
std::atomic<AudioSink*> current_sink{nullptr};
}  // namespace

void SetAudioSink(AudioSink* sink) { current_sink.store(sink, std::memory_order_release); }

AudioSink* GetAudioSink() { return current_sink.load(std::memory_order_acquire); }

}  // namespace pc
