#include "shell/launch/launch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/dos/dos_services.h"
#include "shell/program.h"
#include "support/format.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkerFile = "ORBANDEL.PAK";
constexpr std::string_view kModulesFolder = "MODULES";
constexpr std::string_view kSettingsFile = "ORBANDEL.INI";
constexpr std::string_view kProgramName = "ORBANDEL.EXE";
constexpr std::array<std::string_view, 4> kPacks = {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK",
                                                    "NEWSTYLE.PAK"};

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsModuleName(const fs::path& path) {
  const std::string extension = Lower(path.extension().string());
  return extension == ".mod" || extension == ".s3m" || extension == ".xm";
}

// link -> target, made anew unless it already points there. A file that is
// not a link is left as it is when keep_files, else an error.
bool Link(const fs::path& link, const fs::path& target, bool keep_files, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::symlink_status(link, code);
  if (fs::is_symlink(status)) {
    if (fs::read_symlink(link, code) == target) return true;
    fs::remove(link, code);
  } else if (fs::exists(status)) {
    if (keep_files) return true;
    error = link.string() + " is in the way of the link to " + target.string();
    return false;
  }
  fs::create_symlink(target, link, code);
  if (code) {
    error = "cannot link " + link.string() + " to " + target.string() + ": " + code.message();
    return false;
  }
  return true;
}

// The program's own file in the data folder: the machine follows links to
// their targets, so a link would put the program's directory back in the
// installed folder. A small file naming the program, dated as the program
// is (the survey shows that date), stands in for it.
bool WriteProgramStandIn(const fs::path& stand_in, const fs::path& executable, std::string& error) {
  std::error_code code;
  if (fs::is_symlink(fs::symlink_status(stand_in, code))) fs::remove(stand_in, code);
  const fs::file_time_type built = fs::last_write_time(executable, code);
  if (code) {
    error = "cannot read the date of " + executable.string() + ": " + code.message();
    return false;
  }
  std::ofstream file(stand_in, std::ios::trunc);
  file << "Orbandel Player: the program is " << executable.string() << "\n";
  file.close();
  if (!file) {
    error = "cannot write " + stand_in.string();
    return false;
  }
  fs::last_write_time(stand_in, built, code);
  return true;
}

bool IsSwitchWord(std::string_view argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

}  // namespace

InstallLayout FindInstallLayout(const std::string& executable, const std::string& installed_files,
                                const char* xdg_data_home, const char* home) {
  const fs::path own_dir = fs::path(executable).parent_path();
  InstallLayout layout;
  const fs::path files = (own_dir / installed_files).lexically_normal();
  if (Exists(own_dir / kMarkerFile) || !Exists(files / kMarkerFile)) {
    layout.program_dir = own_dir.string();
    layout.files_dir = own_dir.string();
    layout.modules_dir = (own_dir / kModulesFolder).string();
    return layout;
  }
  fs::path data;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    data = fs::path(xdg_data_home) / "orbandel";
  } else {
    data = fs::path(home != nullptr && home[0] != '\0' ? home : "/") / ".local/share/orbandel";
  }
  layout.program_dir = data.lexically_normal().string();
  layout.files_dir = files.string();
  layout.modules_dir = (files / kModulesFolder).string();
  layout.installed = true;
  return layout;
}

bool PrepareDataFolder(const InstallLayout& layout, const std::string& executable,
                       std::string& error) {
  if (!layout.installed) return true;
  const fs::path data = layout.program_dir;
  std::error_code code;
  fs::create_directories(data, code);
  if (code) {
    error = "cannot make the data folder " + data.string() + ": " + code.message();
    return false;
  }
  const fs::path files = layout.files_dir;
  for (const std::string_view pack : kPacks) {
    if (!Link(data / pack, files / pack, false, error)) return false;
  }
  return Link(data / kSettingsFile, files / kSettingsFile, true, error) &&
         WriteProgramStandIn(data / kProgramName, executable, error);
}

std::string ProgramPathOf(const InstallLayout& layout, const std::string& executable) {
  return layout.installed ? (fs::path(layout.program_dir) / kProgramName).string() : executable;
}

bool HoldsModules(const std::string& folder) {
  std::error_code code;
  for (fs::directory_iterator entry(folder, code), end; !code && entry != end;
       entry.increment(code)) {
    if (IsModuleName(entry->path()) && entry->is_regular_file(code)) return true;
  }
  return false;
}

LaunchPlan PlanLaunch(const std::vector<std::string>& arguments, const std::string& current_dir,
                      const InstallLayout& layout) {
  LaunchPlan plan;
  bool have_path = false;
  for (const std::string& argument : arguments) {
    const fs::path path = fs::absolute(fs::path(current_dir) / argument).lexically_normal();
    const bool names_path = !argument.empty() && argument[0] != '-' && Exists(path);
    if (!names_path && IsSwitchWord(argument)) {
      plan.words.push_back(argument);
      continue;
    }
    if (!names_path) {
      plan.error = "no such file or folder: " + argument;
      return plan;
    }
    if (have_path) {
      plan.error = "only one folder or module file can be given (" + argument + ")";
      return plan;
    }
    have_path = true;
    std::error_code code;
    if (fs::is_directory(path, code)) {
      plan.start_folder = path.string();
    } else {
      plan.start_folder = path.parent_path().string();
      plan.start_file = path.filename().string();
    }
  }
  if (!have_path && !HoldsModules(current_dir) && Exists(layout.modules_dir)) {
    plan.start_folder = layout.modules_dir;
  }
  return plan;
}

void RequestStart(const LaunchPlan& plan) {
  if (plan.start_folder.empty()) return;
  pc::DosServices& dos = pc::DosServices::Current();
  const std::optional<std::string> folder = dos.HostToDosPath(plan.start_folder);
  if (!folder) {
    std::fprintf(stderr,
                 "orbandel: %s lies on no drive of the machine; opening the current folder\n",
                 plan.start_folder.c_str());
    return;
  }
  start_request.directory = AddBackslash(*folder);
  if (plan.start_file.empty()) return;
  const std::optional<std::string> file =
      dos.HostToDosPath((fs::path(plan.start_folder) / plan.start_file).string());
  if (!file) return;
  const std::size_t cut = file->find_last_of('\\');
  start_request.file = cut == std::string::npos ? *file : file->substr(cut + 1);
}
