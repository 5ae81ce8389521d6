#include "platform/host/machine_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/input/keyboard_device.h"
#include "platform/machine/devices.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/video/png_file.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_frame.h"

namespace pc {

namespace {

constexpr uint32_t kStepTag = 1;
constexpr uint32_t kGraceTag = 2;
constexpr MachineTime kKeyCheck = kNanosecondsPerMillisecond;
// A wait longer than a day of machine time is a typing slip.
constexpr double kLongestWaitSeconds = 86400.0;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ParseSeconds(std::string_view text, MachineTime& duration) {
  double seconds = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (code != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0 || seconds > kLongestWaitSeconds) {
    return false;
  }
  duration = static_cast<MachineTime>(std::llround(seconds * double(kNanosecondsPerSecond)));
  return true;
}

bool ParseLine(std::string_view verb, std::string_view rest, ScriptCommand& command,
               std::string& problem) {
  using Kind = ScriptCommand::Kind;
  if (verb == "wait") {
    command.kind = Kind::kWait;
    if (ParseSeconds(rest, command.duration)) return true;
    problem = "wait takes seconds of machine time (0 to 86400), not \"" + std::string(rest) + "\"";
    return false;
  }
  if (verb == "key") {
    command.kind = Kind::kKey;
    if (ParseKeyName(rest, command.key, command.modifiers)) return true;
    problem = "no key is named \"" + std::string(rest) + "\"";
    return false;
  }
  if (verb == "type" || verb == "screen" || verb == "text") {
    command.kind = verb == "type" ? Kind::kType : verb == "screen" ? Kind::kScreen : Kind::kText;
    command.argument = rest;
    if (!rest.empty()) return true;
    problem = verb == "type" ? "type needs the text to type" : std::string(verb) + " needs a file";
    return false;
  }
  problem = "unknown command \"" + std::string(verb) + "\"";
  return false;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) file << line << '\n';
  file.close();
  return static_cast<bool>(file);
}

void Report(const ScriptCommand& command, std::string_view what) {
  std::fprintf(stderr, "Orbandel machine: script line %d: %.*s\n", command.line,
               static_cast<int>(what.size()), what.data());
}

}  // namespace

bool ParseMachineScript(std::string_view source, std::vector<ScriptCommand>& commands,
                        std::string& error) {
  commands.clear();
  int line_number = 0;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view raw = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    ++line_number;
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view verb = line.substr(0, space);
    // type keeps its text as written, blanks and all, up to the end of the line.
    std::string_view rest;
    if (space != std::string_view::npos) {
      rest = line.substr(space + 1);
      if (verb != "type") rest = Trim(rest);
    }
    ScriptCommand command;
    command.line = line_number;
    std::string problem;
    if (!ParseLine(verb, rest, command, problem)) {
      error = "line " + std::to_string(line_number) + ": " + problem;
      return false;
    }
    commands.push_back(std::move(command));
  }
  return true;
}

bool ReadMachineScript(const std::string& path, std::vector<ScriptCommand>& commands,
                       std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  const std::string source((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  if (!ParseMachineScript(source, commands, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}

MachineScript::MachineScript(Machine& machine, std::vector<ScriptCommand> commands)
    : machine_(machine), commands_(std::move(commands)) {}

MachineScript::~MachineScript() {
  machine_.clock().Cancel(*this, kStepTag);
  machine_.clock().Cancel(*this, kGraceTag);
}

void MachineScript::Start() { Continue(); }

void MachineScript::OnClockEvent(uint32_t tag) {
  if (tag == kGraceTag) EndProgram();
  Continue();
}

void MachineScript::Continue() {
  Clock& clock = machine_.clock();
  if (!typed_.empty()) {
    typed_.Deliver(*machine_.devices().keyboard);
    if (!typed_.empty()) {
      clock.Schedule(clock.Now() + kKeyCheck, *this, kStepTag);
      return;
    }
  }
  while (next_ < commands_.size()) {
    const ScriptCommand& command = commands_[next_++];
    if (command.kind == ScriptCommand::Kind::kWait) {
      clock.Schedule(clock.Now() + command.duration, *this, kStepTag);
      return;
    }
    Run(command);
    if (!typed_.empty()) {
      typed_.Deliver(*machine_.devices().keyboard);
      if (!typed_.empty()) {
        clock.Schedule(clock.Now() + kKeyCheck, *this, kStepTag);
        return;
      }
    }
  }
  if (finished_) return;
  finished_ = true;
  HostRequestClose();
  clock.Schedule(clock.Now() + kScriptEndGrace, *this, kGraceTag);
}

void MachineScript::Run(const ScriptCommand& command) {
  switch (command.kind) {
    case ScriptCommand::Kind::kKey: typed_.Key(command.key, command.modifiers); break;
    case ScriptCommand::Kind::kType: typed_.Text(command.argument); break;
    case ScriptCommand::Kind::kScreen: {
      VideoFrame frame;
      RenderVideoFrame(frame);
      if (!SavePng(command.argument, frame)) Report(command, "cannot write " + command.argument);
      break;
    }
    case ScriptCommand::Kind::kText: {
      std::vector<std::string> lines;
      if (!CurrentTextScreenLines(lines)) {
        Report(command, "the screen is in a graphics mode; " + command.argument + " not written");
      } else if (!WriteTextLines(command.argument, lines)) {
        Report(command, "cannot write " + command.argument);
      }
      break;
    }
    case ScriptCommand::Kind::kWait: break;
  }
}

void MachineScript::EndProgram() {
  std::fprintf(stderr,
               "Orbandel machine: the program did not end within %llu seconds of the script's "
               "end; ending it\n",
               static_cast<unsigned long long>(kScriptEndGrace / kNanosecondsPerSecond));
  // Stepped, this runs on the program's own thread, so the front end can shut
  // down in order (the WAV capture gets its sizes); in real time it runs on
  // the clock thread, which cannot stop itself.
  if (machine_.clock_mode() == ClockMode::kStepped) NotifyHostExit(1);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace pc
