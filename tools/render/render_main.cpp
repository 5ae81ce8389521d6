// orbandel-render [options] MODULE
//
// Runs the real engine on a headless virtual PC with a stepped clock: the
// module is loaded through LoadModule, started with StartPlaying (automatic
// amplification, full separation) and the card's output is written to a WAV
// file, as fast as the processor allows.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/voice.h"
#include "platform/audio/wav_writer.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"

namespace {

struct Options {
  std::string module_path;
  std::string wav_path;
  std::string trace_path;
  std::optional<double> seconds;
  bool pc_timer = false;
  bool port_upload = false;
};

constexpr double kSongEndCapSeconds = 30 * 60;

void Usage() {
  std::fprintf(stderr,
               "usage: orbandel-render [-o FILE.wav] [--seconds S] [--pc-timer] [--port-upload]\n"
               "                       [--trace FILE.tsv] MODULE\n");
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (word == "-o") {
      const char* path = value();
      if (path == nullptr) return std::nullopt;
      options.wav_path = path;
    } else if (word == "--seconds") {
      const char* text = value();
      if (text == nullptr) return std::nullopt;
      char* end = nullptr;
      const double seconds = std::strtod(text, &end);
      if (end == text || *end != 0 || !(seconds >= 0)) return std::nullopt;
      options.seconds = seconds;
    } else if (word == "--trace") {
      const char* path = value();
      if (path == nullptr) return std::nullopt;
      options.trace_path = path;
    } else if (word == "--pc-timer") {
      options.pc_timer = true;
    } else if (word == "--port-upload") {
      options.port_upload = true;
    } else if (!word.empty() && word[0] == '-') {
      return std::nullopt;
    } else if (options.module_path.empty()) {
      options.module_path = word;
    } else {
      return std::nullopt;
    }
  }
  if (options.module_path.empty()) return std::nullopt;
  return options;
}

const char* LoadReason(uint8_t result) {
  switch (result) {
    case 1: return "file not found";
    case 2: return "file read error";
    case 3: return "out of memory";
    case 4: return "unknown module format";
    case 5: return "unknown module version";
    case 6: return "corrupted module";
    default: return "unknown error (please report to MDW)";
  }
}

// What the tick hook needs; the hook runs inside the engine's interrupt.
struct RenderState {
  pc::WavWriter* wav = nullptr;
  std::FILE* trace = nullptr;
  pc::MachineTime start = 0;
  uint64_t ticks = 0;
  bool stop_at_song_end = true;
  bool song_ended = false;
  double end_seconds = 0;
  uint8_t end_loops = 0;
};
RenderState state;

// Ticks after the song's end (the last step runs on past it) are not counted.
void OnTick() {
  if (state.song_ended) return;
  ++state.ticks;
  const double seconds = static_cast<double>(MachineNow() - state.start) / pc::kNanosecondsPerSecond;
  if (state.trace != nullptr) {
    const unsigned used = GetUsedChannelCount();
    for (unsigned ch = 0; ch < used; ++ch) {
      const ChannelTraceValues values = GetChannelTraceValues(static_cast<uint16_t>(ch));
      std::fprintf(state.trace, "%" PRIu64 "\t%.6f\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\n",
                   state.ticks, seconds, GetOrder(), GetRow(), GetSpeed(), GetTempo(), GetGlobalVolume(), ch,
                   GetChannelOctave(ch) * 16u + GetChannelSemitone(ch), GetChannelInstrument(ch),
                   GetChannelVolume(ch), values.final_index, GetChannelPanning(ch), values.frequency,
                   GetChannelEffect(ch), GetChannelEffectParam(ch));
    }
  }
  if (state.stop_at_song_end && !state.song_ended && GetLoopCount() != 0) {
    // The card's output up to this interrupt is kept, nothing after it.
    pc::Machine::Current().clock().FlushStreams();
    state.song_ended = true;
    state.end_seconds = seconds;
    state.end_loops = GetLoopCount();
    state.wav->SetFrameLimit(state.wav->frames());
  }
}

std::optional<std::string> DosPathOf(const std::string& host_path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::canonical(host_path, error);
  if (error) return std::nullopt;
  return pc::DosServices::Current().HostToDosPath(absolute.string());
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) {
    Usage();
    return 2;
  }
  const Options& options = *parsed;

  pc::MachineSettings settings = pc::SteppedSettings(pc::MachineSettingsFromEnvironment());
  settings.drives['C'] = "/";
  pc::Machine machine(settings);

  SetGusPort(EnvGusPort() != 0 ? EnvGusPort() : settings.card_port);
  SetGusIrq(EnvGusIrq());
  SetGusDma(EnvGusDma());

  const std::optional<std::string> dos_path = DosPathOf(options.module_path);
  const uint8_t result = dos_path ? LoadModule(*dos_path, 0, options.port_upload ? 0 : 1) : uint8_t{kLoadCannotOpen};
  if (result != kLoadOk) {
    std::fprintf(stderr, "orbandel-render: %s: %s\n", options.module_path.c_str(), LoadReason(result));
    std::printf("seconds=0.000 ticks=0 loops=0 result=%u\n", result);
    return 1;
  }

  pc::WavWriter wav;
  if (!wav.Open(options.wav_path)) {
    std::fprintf(stderr, "orbandel-render: cannot write %s\n", options.wav_path.c_str());
    return 1;
  }
  if (!options.trace_path.empty()) {
    state.trace = std::fopen(options.trace_path.c_str(), "w");
    if (state.trace == nullptr) {
      std::fprintf(stderr, "orbandel-render: cannot write %s\n", options.trace_path.c_str());
      return 1;
    }
    std::fprintf(state.trace,
                 "tick\tseconds\torder\trow\tspeed\ttempo\tglobal_volume\tchannel\tnote\tinstrument\tvolume\t"
                 "final_index\tpan\tfrequency\teffect\tparam\n");
  }

  const double limit_seconds = options.seconds.value_or(kSongEndCapSeconds);
  const uint32_t rate_hz = 617400u / engine::ActiveVoices();
  if (options.seconds) wav.SetFrameLimit(static_cast<uint64_t>(limit_seconds * rate_hz + 0.5));
  state.wav = &wav;
  state.stop_at_song_end = !options.seconds.has_value();
  state.start = MachineNow();
  pc::SetAudioSink(&wav);
  SetTickTraceHook(OnTick);
  StartPlaying(0xFF, 127, options.pc_timer ? 0 : 1);

  const auto limit = static_cast<pc::MachineTime>(limit_seconds * pc::kNanosecondsPerSecond);
  // Steps of a few engine ticks: the card renders the stretches between its
  // register writes in one piece, and the loop looks for the song's end
  // after each step.
  constexpr pc::MachineTime kSlice = 50 * pc::kNanosecondsPerMillisecond;
  while (!state.song_ended && MachineNow() - state.start < limit) {
    const pc::MachineTime now = MachineNow();
    machine.AdvanceTo(now + std::min(kSlice, limit - (now - state.start)));
  }

  SetTickTraceHook(nullptr);
  const uint8_t loops = state.song_ended ? state.end_loops : GetLoopCount();
  StopPlaying();
  pc::SetAudioSink(nullptr);
  UnloadModule();
  if (state.trace != nullptr) std::fclose(state.trace);
  const bool written = wav.Close();
  const double seconds =
      state.song_ended ? state.end_seconds : static_cast<double>(wav.frames()) / (wav.rate_hz() ? wav.rate_hz() : rate_hz);
  std::printf("seconds=%.3f ticks=%" PRIu64 " loops=%u result=%u\n", seconds, state.ticks, loops, result);
  return written ? 0 : 1;
}
