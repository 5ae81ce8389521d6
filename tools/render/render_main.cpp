// orbandel-render [options] MODULE
//
// Runs the real engine on a headless virtual PC with a stepped clock: the
// module is loaded through LoadModule, started with StartPlaying (automatic
// amplification, full separation) and the card's output is written to a WAV
// file (or standard output), at the card's own rate or resampled to the one
// asked for, as fast as the processor allows. With --playing-time the module is
// only loaded and the engine's measure of its playing time is printed. The
// exit code is 1 when the module does not load or the WAV file or the trace
// cannot be written whole (the reason goes to standard error).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "platform/audio/wav_writer.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/gf1/gf1.h"
#include "platform/machine/devices.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "shell/selector_cycle.h"

namespace {

struct Options {
  std::string module_path;
  std::string wav_path;
  std::string trace_path;
  std::optional<double> seconds;
  uint32_t rate_hz = 0;  // 0: the card's own rate
  bool pc_timer = false;
  bool port_upload = false;
  bool playing_time = false;
  bool help = false;
};

constexpr double kSongEndCapSeconds = 30 * 60;
constexpr uint32_t kLowestRateHz = 8000;
constexpr uint32_t kHighestRateHz = 192000;
// The WAV file name that stands for standard output.
constexpr std::string_view kStandardOutput = "-";

// --- configure ---------------------------------------------------------------

void Usage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: orbandel-render [-o FILE.wav] [--rate HZ] [--seconds S] [--pc-timer]\n"
      "                       [--port-upload] [--trace FILE.tsv] MODULE\n"
      "       orbandel-render --playing-time MODULE\n"
      "\n"
      "  -o FILE.wav       the WAV file to write; - writes it to standard output (the\n"
      "                    summary line then goes to standard error); without -o the\n"
      "                    sound is only counted\n"
      "  --rate HZ         the WAV's rate, %u to %u, resampled from the card's\n"
      "                    (default: the card's own rate, which depends on its voices)\n"
      "  --seconds S       plays S seconds (default: to the song's end, at most 30 minutes)\n"
      "  --pc-timer        runs the engine on the PC timer instead of the card's\n"
      "  --port-upload     uploads the samples by port I/O instead of DMA\n"
      "  --trace FILE.tsv  each tick's channel state as tab-separated values\n"
      "  --playing-time    prints the engine's measure of the playing time, plays nothing\n",
      kLowestRateHz, kHighestRateHz);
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
    } else if (word == "--rate") {
      const char* text = value();
      if (text == nullptr) return std::nullopt;
      char* end = nullptr;
      const unsigned long rate_hz = std::strtoul(text, &end, 10);
      if (end == text || *end != 0 || rate_hz < kLowestRateHz || rate_hz > kHighestRateHz) {
        return std::nullopt;
      }
      options.rate_hz = static_cast<uint32_t>(rate_hz);
    } else if (word == "--trace") {
      const char* path = value();
      if (path == nullptr) return std::nullopt;
      options.trace_path = path;
    } else if (word == "--pc-timer") {
      options.pc_timer = true;
    } else if (word == "--port-upload") {
      options.port_upload = true;
    } else if (word == "--playing-time") {
      options.playing_time = true;
    } else if (word == "--help") {
      options.help = true;
      return options;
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

// The headless machine with a stepped clock and the host's root as drive C:,
// the rest of its settings from the environment. Nothing it renders shows a
// date or a number in the host's manner, so DOS keeps its own country
// rather than reading the host's locale at every start.
pc::MachineSettings RenderMachineSettings() {
  pc::MachineSettings settings = pc::SteppedSettings(pc::MachineSettingsFromEnvironment());
  settings.drives['C'] = "/";
  settings.country_from_host = false;
  return settings;
}

// The engine drives the card ULTRASND names, at the machine's port without it.
void ConfigureCard(const pc::MachineSettings& settings) {
  SetGusPort(EnvGusPort() != 0 ? EnvGusPort() : settings.card_port);
  SetGusIrq(EnvGusIrq());
  SetGusDma(EnvGusDma());
}

// --- load ----------------------------------------------------------------------

// HostToDosPath resolves a relative path and links itself.
std::optional<std::string> DosPathOf(const std::string& host_path) {
  return pc::DosServices::Current().HostToDosPath(host_path);
}

// Loads the module; a failure is said on standard error.
uint8_t Load(const Options& options) {
  const std::optional<std::string> dos_path = DosPathOf(options.module_path);
  const uint8_t result =
      dos_path ? LoadModule(*dos_path, 0, options.port_upload ? 0 : 1) : uint8_t{kLoadCannotOpen};
  if (result != kLoadOk) {
    std::fprintf(stderr, "orbandel-render: %s: %s\n", options.module_path.c_str(),
                 LoadErrorReason(result));
  }
  return result;
}

// --- play ----------------------------------------------------------------------

// What the tick hook needs; the hook runs inside the engine's interrupt.
struct RenderState {
  pc::WavWriter* wav = nullptr;
  std::FILE* trace = nullptr;
  int trace_error = 0;  // errno of the first failed trace write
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
  const double seconds =
      static_cast<double>(MachineNow() - state.start) / pc::kNanosecondsPerSecond;
  if (state.trace != nullptr) {
    const unsigned used = GetUsedChannelCount();
    for (unsigned ch = 0; ch < used; ++ch) {
      const ChannelTraceValues values = GetChannelTraceValues(static_cast<uint16_t>(ch));
      const int written = std::fprintf(
          state.trace,
          "%" PRIu64 "\t%.6f\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\n",
          state.ticks, seconds, GetOrder(), GetRow(), GetSpeed(), GetTempo(), GetGlobalVolume(), ch,
          GetChannelOctave(ch) * 16u + GetChannelSemitone(ch), GetChannelInstrument(ch),
          GetChannelVolume(ch), values.final_index, GetChannelPanning(ch), values.frequency,
          GetChannelEffect(ch), GetChannelEffectParam(ch));
      if (written < 0 && state.trace_error == 0) state.trace_error = errno;
    }
  }
  if (state.stop_at_song_end && !state.song_ended && GetLoopCount() != 0) {
    // The card's output up to this interrupt is kept, nothing after it.
    pc::Machine::Current().clock().FlushStreams();
    state.song_ended = true;
    state.end_seconds = seconds;
    state.end_loops = GetLoopCount();
    state.wav->Finish();
  }
}

void CannotWrite(const std::string& path, const char* reason) {
  std::fprintf(stderr, "orbandel-render: cannot write %s: %s\n", path.c_str(), reason);
}

bool WavToStandardOutput(const Options& options) { return options.wav_path == kStandardOutput; }

// The console's copy (the engine's notes) goes to standard error while the
// WAV file takes standard output.
void ConsoleToStandardError(std::string_view text, void* /*context*/) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Opens the WAV file and the trace; a failure is said on standard error.
bool OpenOutputs(const Options& options, pc::WavWriter& wav) {
  if (WavToStandardOutput(options)) {
    wav.OpenStream(stdout);
  } else {
    if (!wav.Open(options.wav_path)) {
      CannotWrite(options.wav_path, wav.error().c_str());
      return false;
    }
  }
  if (options.trace_path.empty()) return true;
  state.trace = std::fopen(options.trace_path.c_str(), "w");
  if (state.trace == nullptr) {
    CannotWrite(options.trace_path, std::strerror(errno));
    return false;
  }
  std::fprintf(state.trace,
               "tick\tseconds\torder\trow\tspeed\ttempo\tglobal_volume\tchannel\tnote\tinstrument\t"
               "volume\tfinal_index\tpan\tfrequency\teffect\tparam\n");
  return true;
}

// The rate the card outputs frames at for the loaded module's voices; 0
// without a card.
uint32_t CardOutputRateHz(pc::Machine& machine) {
  const pc::Gf1Card* card = machine.devices().gf1.get();
  return card != nullptr ? static_cast<uint32_t>(card->OutputRateHz()) : 0;
}

// Plays the loaded module into the WAV file: for the given seconds, or to the
// song's end (at most 30 minutes). Returns the loop count it ended with.
uint8_t Play(pc::Machine& machine, const Options& options, pc::WavWriter& wav) {
  const double limit_seconds = options.seconds.value_or(kSongEndCapSeconds);
  if (options.seconds) {
    const uint32_t rate_hz = options.rate_hz != 0 ? options.rate_hz : CardOutputRateHz(machine);
    wav.SetFrameLimit(static_cast<uint64_t>(limit_seconds * rate_hz + 0.5));
  }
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
  return loops;
}

// --- report ----------------------------------------------------------------------

// Closes the trace; false (said on standard error) when any of it was not written.
bool CloseTrace(const Options& options) {
  if (state.trace == nullptr) return true;
  if (std::fflush(state.trace) != 0 && state.trace_error == 0) state.trace_error = errno;
  if (std::fclose(state.trace) != 0 && state.trace_error == 0) state.trace_error = errno;
  state.trace = nullptr;
  if (state.trace_error == 0) return true;
  CannotWrite(options.trace_path, std::strerror(state.trace_error));
  return false;
}

// Closes the outputs and prints the summary line; the exit code: 1 when an
// output could not be written whole.
int Report(const Options& options, pc::WavWriter& wav, uint32_t rate_hz, uint8_t loops) {
  const bool traced = CloseTrace(options);
  const bool written = wav.Close();
  if (!written) {
    CannotWrite(WavToStandardOutput(options) ? "standard output" : options.wav_path,
                wav.error().c_str());
  }
  const uint32_t frame_rate_hz = wav.rate_hz() != 0 ? wav.rate_hz() : rate_hz;
  const double seconds = state.song_ended     ? state.end_seconds
                         : frame_rate_hz != 0 ? static_cast<double>(wav.frames()) / frame_rate_hz
                                              : 0;
  std::fprintf(WavToStandardOutput(options) ? stderr : stdout,
               "seconds=%.3f ticks=%" PRIu64 " loops=%u result=%u\n", seconds, state.ticks, loops,
               kLoadOk);
  return written && traced ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) {
    Usage(stderr);
    return 2;
  }
  const Options& options = *parsed;
  if (options.help) {
    Usage(stdout);
    return 0;
  }

  const pc::MachineSettings settings = RenderMachineSettings();
  pc::Machine machine(settings);
  ConfigureCard(settings);
  if (WavToStandardOutput(options)) pc::ConsoleSetHostSink(&ConsoleToStandardError, nullptr);

  const uint8_t result = Load(options);
  if (options.playing_time) {
    std::printf("playing_time=%.3f result=%u\n", MeasurePlayingTimeMs() / 1000.0, result);
    UnloadModule();
    return result == kLoadOk ? 0 : 1;
  }
  if (result != kLoadOk) {
    std::printf("seconds=0.000 ticks=0 loops=0 result=%u\n", result);
    return 1;
  }

  pc::WavWriter wav(options.rate_hz);
  if (!OpenOutputs(options, wav)) return 1;
  const uint32_t rate_hz = CardOutputRateHz(machine);
  const uint8_t loops = Play(machine, options, wav);
  UnloadModule();
  return Report(options, wav, rate_hz, loops);
}
