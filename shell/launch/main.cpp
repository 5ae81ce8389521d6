// ORBANDEL: the player on the virtual PC. The host command line may name a
// folder or a module file besides the switch words; an installed player keeps
// what it writes in the user's data folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/machine/machine_settings.h"
#include "shell/launch/launch.h"
#include "shell/program.h"

namespace {

LaunchPlan plan;

int ProgramMain() {
  RequestStart(plan);
  return OrbandelMain();
}

std::string ThisExecutable(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  return std::filesystem::absolute(argv0).string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string executable = ThisExecutable(argv[0]);
  const InstallLayout layout = FindInstallLayout(executable, ORBANDEL_INSTALLED_FILES,
                                                 std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  std::string error;
  if (!PrepareDataFolder(layout, executable, error)) {
    std::fprintf(stderr, "orbandel: %s\n", error.c_str());
    return 1;
  }
  std::error_code cwd_error;
  const std::string current_dir = std::filesystem::current_path(cwd_error).string();
  plan = PlanLaunch(std::vector<std::string>(argv + 1, argv + argc), current_dir, layout);
  if (!plan.error.empty()) {
    std::fprintf(stderr, "orbandel: %s\n", plan.error.c_str());
    return 1;
  }
  pc::MachineSettings settings = pc::MachineSettingsFromEnvironment();
  settings.program_path = ProgramPathOf(layout, executable);
  settings.program_arguments = plan.words;
  return RunOnMachine(settings, ProgramMain);
}
