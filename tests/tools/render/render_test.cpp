// orbandel-render as later scripts use it: its last output line, the WAV it
// writes (at the card's rate or another, to a file or standard output), the
// trace columns, its answer to modules that do not load, and the engine's
// measure of the playing time beside the song end it plays to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/module_writer.h"

namespace {

// The last summary line in a run's output.
std::string SummaryLine(const std::string& output) {
  std::string last_line;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("seconds=", 0) == 0 || line.rfind("playing_time=", 0) == 0) last_line = line;
  }
  return last_line;
}

struct RenderRun {
  int exit_code = -1;
  std::string output;  // standard output and error
  std::string last_line;
};

// Runs orbandel-render with the arguments; shell_prefix runs first in the
// same shell (limits for the run).
RenderRun Render(const std::string& arguments, const std::string& shell_prefix = "") {
  RenderRun run;
  const std::string command =
      shell_prefix + "exec " + std::string(ORBANDEL_RENDER) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.last_line = SummaryLine(run.output);
  return run;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// One pattern of 64 rows at speed 6, tempo 125: a note on channel 0.
module_writer::Bytes OnePatternMod() {
  module_writer::ModSong song;
  module_writer::ModSample sample;
  sample.data.assign(2000, 50);
  sample.loop_length_words = 1000;
  song.samples.push_back(sample);
  song.At(0, 0, 0) = {428, 1, 0, 0};
  song.At(0, 0, 1) = {214, 1, 0xC, 32};
  return module_writer::WriteMod(song);
}

class RenderTest : public ::testing::Test {
 protected:
  module_writer::TempFolder folder_;
};

TEST_F(RenderTest, PlaysToTheSongsEnd) {
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const auto wav = folder_.path() / "out.wav";
  const auto trace = folder_.path() / "out.tsv";
  const RenderRun run =
      Render("-o " + wav.string() + " --trace " + trace.string() + " " + module.string());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The wrap after row 63 comes on tick 65 x 6.
  double seconds = 0;
  unsigned long ticks = 0;
  unsigned loops = 0;
  unsigned result = 99;
  ASSERT_EQ(std::sscanf(run.last_line.c_str(), "seconds=%lf ticks=%lu loops=%u result=%u", &seconds,
                        &ticks, &loops, &result),
            4)
      << run.output;
  EXPECT_EQ(ticks, 390u);
  EXPECT_EQ(loops, 1u);
  EXPECT_EQ(result, 0u);
  EXPECT_NEAR(seconds, 7.8, 0.01);

  const std::vector<uint8_t> bytes = ReadAll(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[22], 2);             // stereo
  EXPECT_EQ(Le32(bytes, 24), 44100u);  // 14 voices
  EXPECT_EQ(bytes[34], 16);            // bits
  EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
  EXPECT_NEAR((bytes.size() - 44) / 4.0 / 44100, seconds, 0.002);

  std::ifstream lines(trace);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(
      header,
      "tick\tseconds\torder\trow\tspeed\ttempo\tglobal_volume\tchannel\tnote\tinstrument\tvolume\t"
      "final_index\tpan\tfrequency\teffect\tparam");
  int rows = 0;
  bool saw_note = false;
  for (std::string line; std::getline(lines, line); ++rows) {
    std::istringstream fields(line);
    std::vector<std::string> values;
    for (std::string value; std::getline(fields, value, '\t');) values.push_back(value);
    ASSERT_EQ(values.size(), 16u) << line;
    if (values[0] == "6" && values[7] == "0") {
      saw_note = true;
      EXPECT_EQ(values[3], "0");
      EXPECT_EQ(values[8], "64");  // octave 4, C
      EXPECT_EQ(values[9], "0");
      EXPECT_EQ(values[10], "64");
      EXPECT_EQ(values[11], "256");
      EXPECT_EQ(values[13], "194");  // 332528 div 1712
    }
    if (values[0] == "6" && values[7] == "1") {
      EXPECT_EQ(values[10], "32");
    }
  }
  EXPECT_TRUE(saw_note);
  EXPECT_EQ(rows, 390 * 2);  // two used channels
}

TEST_F(RenderTest, StopsAfterTheGivenSeconds) {
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const auto wav = folder_.path() / "short.wav";
  for (const char* timer : {"", "--pc-timer --port-upload"}) {
    const RenderRun run = Render("--seconds 1.5 " + std::string(timer) + " -o " + wav.string() +
                                 " " + module.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.last_line.rfind("seconds=1.500 ", 0), 0u) << run.last_line;
    EXPECT_EQ(ReadAll(wav).size(), 44u + 66150u * 4) << timer;
  }
}

// Frames of a 16-bit stereo WAV file: the left channel's samples.
std::vector<int16_t> LeftSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> left;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
  }
  return left;
}

double RootMeanSquare(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (const int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Rises from below -1000 to above 1000: one per period of a loud tone, none
// for the filter's small ripples where the tone starts.
int Periods(const std::vector<int16_t>& samples) {
  int periods = 0;
  bool below = false;
  for (const int16_t sample : samples) {
    if (sample < -1000) below = true;
    if (below && sample > 1000) {
      ++periods;
      below = false;
    }
  }
  return periods;
}

// A looped sine of 32 values played at C-2 (about 261 Hz) on channel 0.
std::filesystem::path WriteToneMod(const module_writer::TempFolder& folder) {
  module_writer::ModSong song;
  module_writer::ModSample sample;
  for (int index = 0; index < 2048; ++index) {
    sample.data.push_back(static_cast<int8_t>(std::lround(100 * std::sin(index * M_PI / 16))));
  }
  sample.loop_length_words = 1024;
  song.samples.push_back(sample);
  song.At(0, 0, 0) = {428, 1, 0, 0};
  return folder.Write("TONE.MOD", module_writer::WriteMod(song));
}

// --rate resamples the card's output to that rate: the file is as long as
// the seconds played at it, and holds the same tone, as loud, as the file at
// the card's own rate (44100 Hz with 14 voices).
TEST_F(RenderTest, RateResamplesTheCardsOutput) {
  const auto module = WriteToneMod(folder_);
  const auto wav = folder_.path() / "rate.wav";
  const RenderRun own = Render("--seconds 1.5 -o " + wav.string() + " " + module.string());
  ASSERT_EQ(own.exit_code, 0) << own.output;
  const std::vector<int16_t> own_left = LeftSamples(ReadAll(wav));
  ASSERT_EQ(own_left.size(), 66150u);
  const int own_periods = Periods(own_left);
  ASSERT_GT(own_periods, 350);  // about 1.5 x 261

  for (const uint32_t rate_hz : {48000u, 22050u, 8000u}) {
    SCOPED_TRACE(rate_hz);
    const RenderRun run = Render("--seconds 1.5 --rate " + std::to_string(rate_hz) + " -o " +
                                 wav.string() + " " + module.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.last_line.rfind("seconds=1.500 ", 0), 0u) << run.last_line;
    const std::vector<uint8_t> bytes = ReadAll(wav);
    ASSERT_EQ(bytes.size(), 44u + rate_hz * 3 / 2 * 4);
    EXPECT_EQ(Le32(bytes, 24), rate_hz);
    EXPECT_EQ(Le32(bytes, 28), rate_hz * 4);
    EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
    const std::vector<int16_t> left = LeftSamples(bytes);
    EXPECT_NEAR(Periods(left), own_periods, 1);
    EXPECT_NEAR(20 * std::log10(RootMeanSquare(left) / RootMeanSquare(own_left)), 0, 0.1);
  }
  for (const char* rate : {"0", "7999", "192001", "48k", "-1"}) {
    EXPECT_EQ(Render(std::string("--rate ") + rate + " " + module.string()).exit_code, 2) << rate;
  }
}

// -o - writes the WAV to standard output and the summary line to standard
// error. Through a pipe the header cannot be written again at the end: with
// --seconds it names the size beforehand, to the song's end it names the size
// of a stream of unknown length (0x7FFFF000, as sox writes one). When
// standard output is a file, the header gets the real sizes.
TEST_F(RenderTest, DashWritesTheWavToStandardOutput) {
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const auto wav = folder_.path() / "out.wav";
  const auto errors = folder_.path() / "errors.txt";
  const auto exit_code = folder_.path() / "exit_code.txt";
  struct Case {
    std::string arguments;
    std::string to;  // the shell's redirection of standard output
    uint32_t data_bytes;
    size_t file_bytes;
  };
  // To the song's end: as many frames as the file the renderer writes.
  const auto file = folder_.path() / "file.wav";
  ASSERT_EQ(Render("-o " + file.string() + " " + module.string()).exit_code, 0);
  const size_t song_bytes = ReadAll(file).size();
  ASSERT_NEAR((song_bytes - 44) / 4.0 / 44100, 7.8, 0.002);
  const auto song_data_bytes = static_cast<uint32_t>(song_bytes - 44);
  const Case cases[] = {
      {"--seconds 1.5 --rate 48000", "| cat >", 72000 * 4, 44 + 72000 * 4},
      {"--seconds 1.5", "| cat >", 66150 * 4, 44 + 66150 * 4},
      {"", "| cat >", 0x7FFFF000, song_bytes},
      {"", ">", song_data_bytes, song_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.to);
    const std::string command = "(" + std::string(ORBANDEL_RENDER) + " " + c.arguments + " -o - " +
                                module.string() + " 2>" + errors.string() + "; echo $? >" +
                                exit_code.string() + ") " + c.to + " " + wav.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream error_file(errors);
    const std::string error_text((std::istreambuf_iterator<char>(error_file)), {});
    std::ifstream exit_code_file(exit_code);
    int code = -1;
    exit_code_file >> code;
    EXPECT_EQ(code, 0) << error_text;
    EXPECT_EQ(SummaryLine(error_text).rfind("seconds=", 0), 0u) << error_text;
    const std::vector<uint8_t> bytes = ReadAll(wav);
    ASSERT_EQ(bytes.size(), c.file_bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(bytes, 4), c.data_bytes + 36);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Le32(bytes, 40), c.data_bytes);
  }
}

// An earlier, longer file at the output path is written over and cut to the
// new WAV's length, byte for byte the WAV a new file gets; through a symbolic
// link the link's target gets the WAV and the link stays; a file with a second
// name is written in place, so both names show the new WAV.
TEST_F(RenderTest, AnEarlierOutputIsReplacedAndLinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const fs::path plain = folder_.path() / "plain.wav";
  const fs::path target = folder_.path() / "target.wav";
  const fs::path link = folder_.path() / "link.wav";
  const fs::path second_name = folder_.path() / "second.wav";
  const std::vector<uint8_t> earlier(500000, 0x55);
  for (const fs::path& path : {plain, target}) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(earlier.data()),
               static_cast<std::streamsize>(earlier.size()));
  }
  fs::create_symlink(target, link);
  const size_t expected_bytes = 44u + 44100u * 4;
  for (const fs::path& path : {plain, link, target}) {
    const RenderRun run = Render("--seconds 1 -o " + path.string() + " " + module.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(ReadAll(path).size(), expected_bytes) << path;
    if (path == target) fs::create_hard_link(target, second_name);
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target).size(), expected_bytes);
  const fs::path fresh = folder_.path() / "fresh.wav";
  ASSERT_EQ(Render("--seconds 1 -o " + fresh.string() + " " + module.string()).exit_code, 0);
  EXPECT_EQ(ReadAll(plain), ReadAll(fresh));

  ASSERT_EQ(Render("--seconds 0.5 -o " + target.string() + " " + module.string()).exit_code, 0);
  EXPECT_EQ(ReadAll(second_name).size(), 44u + 22050u * 4);
  EXPECT_EQ(ReadAll(second_name), ReadAll(target));
}

// The trace of a run: each tick's time in milliseconds, and its lines
// without the time (what the engine did on that tick).
struct Trace {
  std::vector<double> tick_ms;
  std::vector<std::string> values;
};

Trace ReadTrace(const std::filesystem::path& path) {
  Trace trace;
  std::ifstream lines(path);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() != 16) continue;
    if (fields[7] == "0") trace.tick_ms.push_back(std::stod(fields[1]) * 1000);
    fields.erase(fields.begin() + 1);
    std::string values;
    for (const std::string& field : fields) values += field + ' ';
    trace.values.push_back(values);
  }
  return trace;
}

// Whether every gap between ticks, from the given tick on, is a whole number
// of timer periods (within a microsecond).
bool GapsAreWholePeriods(const std::vector<double>& tick_ms, size_t from, double period_ms) {
  for (size_t tick = from + 1; tick < tick_ms.size(); ++tick) {
    const double periods = (tick_ms[tick] - tick_ms[tick - 1]) / period_ms;
    if (std::abs(periods - std::round(periods)) * period_ms > 0.001) return false;
  }
  return true;
}

// --pc-timer runs the engine on the PC timer (1000 Hz) instead of the card's
// (1250 Hz): at tempo 150 (60 ticks a second) the ticks fall on whole
// milliseconds, not on multiples of 0.8 ms, and the engine does the same on
// every tick. --port-upload keeps the DMA channel unused: with one the card
// cannot take, the default run says it fell back to port I/O and the
// port-upload run says nothing, and the sound is the same in all of them.
TEST_F(RenderTest, EachFlagTakesEffectAndTheSoundStaysTheSame) {
  module_writer::ModSong song;
  module_writer::ModSample sample;
  sample.data.assign(2000, 50);
  for (size_t i = 0; i < sample.data.size(); i += 2) sample.data[i] = -50;
  sample.loop_length_words = 1000;
  song.samples.push_back(sample);
  song.At(0, 0, 0) = {428, 1, 0xF, 0x96};  // tempo 150 from the first row on
  song.At(0, 4, 0) = {214, 1, 0, 0};
  const auto module = folder_.Write("TEMPO.MOD", module_writer::WriteMod(song));
  const auto path = [&](const std::string& name) { return (folder_.path() / name).string(); };
  const std::string outputs = " --seconds 2 -o ";

  const RenderRun card =
      Render(outputs + path("card.wav") + " --trace " + path("card.tsv") + " " + module.string());
  const RenderRun pc_timer = Render("--pc-timer" + outputs + path("pc.wav") + " --trace " +
                                    path("pc.tsv") + " " + module.string());
  ASSERT_EQ(card.exit_code, 0) << card.output;
  ASSERT_EQ(pc_timer.exit_code, 0) << pc_timer.output;
  const Trace card_trace = ReadTrace(path("card.tsv"));
  const Trace pc_trace = ReadTrace(path("pc.tsv"));
  ASSERT_GT(card_trace.tick_ms.size(), 100u);
  EXPECT_TRUE(GapsAreWholePeriods(card_trace.tick_ms, 6, 0.8));
  EXPECT_FALSE(GapsAreWholePeriods(card_trace.tick_ms, 6, 1193.0 / 1193.182));
  EXPECT_TRUE(GapsAreWholePeriods(pc_trace.tick_ms, 6, 1193.0 / 1193.182));
  EXPECT_FALSE(GapsAreWholePeriods(pc_trace.tick_ms, 6, 0.8));
  EXPECT_EQ(pc_trace.values, card_trace.values);
  EXPECT_EQ(ReadAll(path("pc.wav")).size(), ReadAll(path("card.wav")).size());

  const std::string unusable_dma = "export ULTRASND=220,2,2,11,5; ";
  const RenderRun dma = Render(outputs + path("dma.wav") + " " + module.string(), unusable_dma);
  const RenderRun ports =
      Render("--port-upload" + outputs + path("ports.wav") + " " + module.string(), unusable_dma);
  const std::string fallback = "GUS DMA channel 2 does not finish its transfers";
  EXPECT_NE(dma.output.find(fallback), std::string::npos) << dma.output;
  EXPECT_EQ(ports.output.find(fallback), std::string::npos) << ports.output;
  EXPECT_EQ(ReadAll(path("dma.wav")), ReadAll(path("card.wav")));
  EXPECT_EQ(ReadAll(path("ports.wav")), ReadAll(path("card.wav")));
}

// A WAV or trace file the disk cannot take whole fails the run with the
// reason, after the summary line. No file may grow past 8 KiB here.
TEST_F(RenderTest, OutputsThatCannotBeWrittenWholeFailTheRun) {
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const std::string wav = (folder_.path() / "cut.wav").string();
  const std::string trace = (folder_.path() / "cut.tsv").string();
  for (const auto& [arguments, path] :
       {std::pair{"-o " + wav, wav}, std::pair{"--trace " + trace, trace}}) {
    const RenderRun run =
        Render("--seconds 5 " + arguments + " " + module.string(), "trap '' XFSZ; ulimit -f 16; ");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("orbandel-render: cannot write " + path + ": File too large\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.last_line, "seconds=5.000 ticks=249 loops=0 result=0") << arguments;
  }
  const RenderRun whole =
      Render("--seconds 5 -o " + wav + " --trace " + trace + " " + module.string());
  EXPECT_EQ(whole.exit_code, 0) << whole.output;
}

TEST_F(RenderTest, LoadFailuresNameTheReason) {
  struct Case {
    std::string file;
    module_writer::Bytes bytes;
    const char* reason;
    const char* result;
  };
  const Case cases[] = {
      {"MISSING.MOD", {}, "file not found", "result=1"},
      {"JUNK.MOD", module_writer::Bytes(2000, 0x55), "unknown module format", "result=4"}};
  for (const Case& c : cases) {
    auto path = folder_.path() / c.file;
    if (!c.bytes.empty()) path = folder_.Write(c.file, c.bytes);
    const RenderRun run = Render(path.string());
    EXPECT_NE(run.exit_code, 0) << c.file;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_NE(run.last_line.find(c.result), std::string::npos) << run.last_line;
  }
}

TEST_F(RenderTest, PlayingTimeIsMeasuredWithoutPlaying) {
  const auto module = folder_.Write("SONG.MOD", OnePatternMod());
  const RenderRun run = Render("--playing-time " + module.string());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.last_line, "playing_time=7.800 result=0");  // 390 ticks at 50 a second

  const RenderRun missing = Render("--playing-time " + (folder_.path() / "NONE.MOD").string());
  EXPECT_NE(missing.exit_code, 0);
  EXPECT_EQ(missing.last_line, "playing_time=0.000 result=1");
}

double Field(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=");
  return at == std::string::npos ? -1 : std::stod(line.substr(at + name.size() + 1));
}

// The engine's playing time agrees with the song end orbandel-render plays
// to, for every module of the corpus.
class CorpusPlayingTime : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusPlayingTime, AgreesWithTheRenderedSongEnd) {
  const std::string module = GetParam().string();
  const RenderRun measured = Render("--playing-time " + module);
  const RenderRun played = Render(module);
  ASSERT_EQ(measured.exit_code, 0) << measured.output;
  ASSERT_EQ(played.exit_code, 0) << played.output;
  EXPECT_NEAR(Field(measured.last_line, "playing_time"), Field(played.last_line, "seconds"), 1.0)
      << measured.last_line << " / " << played.last_line;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPlayingTime,
                         ::testing::ValuesIn(module_writer::CorpusModules(ORBANDEL_MODULES_DIR)),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param.filename().string()) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusPlayingTime);

}  // namespace
