/*
 * Gives fuzz targets a scratch folder that lasts as long as the process, a machine per input, and
 * a way to run program code that may end itself. FuzzSettings puts drive C: on the folder, so what
 * WriteFile stores there is what program code opens. An end of the program travels as an exception
 * from the exit hook up to RunProgram, which turns it into false. CurrentResources and the desktop
 * helpers work on the current machine, so a FuzzMachine must exist first. Desktop targets call
 * StartDesktop, then RunOnDesktop, then CloseGraphicsPacks, because the machine's destructor
 * aborts when a handle is still open.
 */
#include "fuzz/fuzz_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/xms.h"
#include "platform/machine/front_end.h"
#include "platform/testing/stepped_settings.h"
#include "tests/graphics/picture_writer.h"

namespace fuzz {

namespace {

// The program's end from deep inside its code, back to RunProgram.
struct ProgramEnded {
  uint8_t exit_code = 0;
};
// Throwing unwinds the program's stack, so destructors of its locals run on the way out and a
// DosFile there still closes its handle.
[[noreturn]] void EndProgram(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

void DiscardConsole(std::string_view, void*) {}

class ProcessFolder {
 public:
  ProcessFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("orbandel-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    std::ofstream(path_ / "ORBANDEL.EXE") << "";
  }
  ~ProcessFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& Folder() {
  // Built at the first call and destroyed at normal exit. std::abort skips static destructors, so
  // the folder and its input files stay behind after a finding.
  static const ProcessFolder folder;
  return folder.path();
}

void WriteFile(std::string_view name, Input bytes) {
  std::ofstream file(Folder() / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) Finding("cannot write " + (Folder() / name).string());
}

void RemoveFile(std::string_view name) {
  std::error_code ignored;
  std::filesystem::remove(Folder() / name, ignored);
}

std::vector<uint8_t> ReadFile(std::string_view name) {
  std::ifstream file(Folder() / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

void Finding(std::string_view what) {
  // A string_view need not end in a zero byte, so the length goes along as the precision.
  std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

pc::MachineSettings FuzzSettings() {
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.drives['C'] = Folder().string();
  settings.program_path = (Folder() / "ORBANDEL.EXE").string();
  settings.ide_disk_installed = false;
  settings.country_from_host = false;
  // This is 16384 KiB, which fits the 16-bit free_xms_kib of Resources.
  settings.xms_total_bytes = 16u * 1024 * 1024;
  return settings;
}

Resources CurrentResources() {
  pc::DosServices& dos = pc::DosServices::Current();
  Resources resources;
  for (uint16_t handle = pc::DosServices::kFirstFileHandle; handle < pc::DosServices::kHandleCount;
       ++handle) {
    if (dos.File(handle) != nullptr) ++resources.open_files;
  }
  resources.free_conventional_bytes = dos.memory().TotalFreeBytes();
  uint16_t largest_kib = 0;
  XmsQueryFree(largest_kib, resources.free_xms_kib);
  return resources;
}

FuzzMachine::FuzzMachine(const pc::MachineSettings& settings)
    : machine_(std::make_unique<pc::Machine>(settings)) {
  pc::ConsoleSetHostSink(DiscardConsole, nullptr);
  // Taken once the machine stands, so what its construction uses does not count against the
  // target.
  start_ = CurrentResources();
}

FuzzMachine::~FuzzMachine() {
  // Must be read while machine_ is alive, hence before the reset below.
  const Resources end = CurrentResources();
  if (!(end == start_)) {
    std::fprintf(stderr,
                 "fuzz: resources not given back: open files %d -> %d, free conventional "
                 "memory %u -> %u bytes, free XMS %u -> %u KiB\n",
                 start_.open_files, end.open_files, start_.free_conventional_bytes,
                 end.free_conventional_bytes, start_.free_xms_kib, end.free_xms_kib);
    std::abort();
  }
  machine_.reset();
}

void FuzzMachine::Advance(pc::MachineTime duration, const std::function<void()>& between) {
  constexpr pc::MachineTime kSlice = pc::kNanosecondsPerMillisecond;
  pc::Clock& clock = machine_->clock();
  const pc::MachineTime end = clock.Now() + duration;
  while (clock.Now() < end) {
    const pc::MachineTime slice_end = std::min(end, clock.Now() + kSlice);
    // Asked for 2.5 ms, the slice ends lie at most 1 ms ahead and the last is cut to the end. The
    // max keeps the target from falling before the present time. A step that stops short of its
    // slice end gives between() an extra call.
    machine_->AdvanceTo(std::max(clock.Now(), clock.NextEventBefore(slice_end)));
    if (between) between();
  }
}

bool RunProgram(const std::function<void()>& code) {
  // Calls must not be nested: the inner one would clear the hook while the outer code still needs
  // it.
  pc::SetExitHook(EndProgram);
  bool ended = false;
  try {
    code();
  } catch (const ProgramEnded&) {
    ended = true;
  }
  pc::SetExitHook(nullptr);
  // A run that ended inside a handler leaves the processor as after an IRET.
  pc::Machine& machine = pc::Machine::Current();
  if (!machine.interrupts_enabled()) machine.set_interrupt_flag(true);
  return !ended;
}

DosFile::DosFile(std::string_view path) { open_ = DosOpen(path, kDosReadOnly, handle_) == kDosOk; }

DosFile::~DosFile() {
  if (open_) DosClose(handle_);
}

namespace {

void SetDesktopMode() {
  TGrafDesktop desktop;
  desktop.Init(kSelector640x480, true);
}

}  // namespace

void StartDesktop() {
  // The initialiser runs once per process, so later inputs reuse the pack on disk. Finding does
  // not return, so the value can only be true.
  static const bool design_pack_written = [] {
    const std::string error = picture_writer::WritePack((Folder() / "DESIGN.PAK").string(),
                                                        picture_writer::DesignPackItems({}));
    if (!error.empty()) Finding("DESIGN.PAK: " + error);
    return true;
  }();
  if (!design_pack_written || !RunProgram([] {
        StartGraphicsDesktop();
        SetDesktopMode();
      })) {
    Finding("the graphics desktop does not start");
  }
}

void RunOnDesktop(const std::function<void()>& code) {
  // Setting the mode goes through RunProgram too, so an end of the program in there is also
  // caught.
  if (!RunProgram(code)) RunProgram(SetDesktopMode);
}

void CloseGraphicsPacks() {
  DesignPack.Done();
  OrbandelPack.Done();
  StylePack.Done();
}

}  // namespace fuzz
