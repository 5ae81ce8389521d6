#pragma once
// The player's host side, before the DOS program runs: where its files are
// (beside the executable in a build, or installed with a data folder of the
// user's own), and what its host command line asks for (a folder or a module
// file besides the switch words).
#include <string>
#include <vector>

// Where the program's files live on the host.
struct InstallLayout {
  // The folder the machine presents as the program's directory: the
  // executable's own in a build, the user's data folder when installed.
  std::string program_dir;
  // Where the packs and the default ORBANDEL.INI are read from.
  std::string files_dir;
  // The modules shipped with the program.
  std::string modules_dir;
  bool installed = false;
};

// The layout for the executable at that host path: its own folder when it
// holds ORBANDEL.PAK; else, when installed_files (relative to the
// executable's folder) holds it, the installed layout with the data folder
// $XDG_DATA_HOME/orbandel, or ~/.local/share/orbandel without it.
InstallLayout FindInstallLayout(const std::string& executable, const std::string& installed_files,
                                const char* xdg_data_home, const char* home);

// Makes the data folder of an installed layout and links the installed packs
// and (unless the user keeps a file of their own there) the default
// ORBANDEL.INI into it, with a small ORBANDEL.EXE dated as the program, so
// that the program finds them in its directory while everything it writes
// stays in the data folder. The installed files are never written. False
// with a message on failure.
bool PrepareDataFolder(const InstallLayout& layout, const std::string& executable,
                       std::string& error);

// The host path of the program as the machine presents it.
std::string ProgramPathOf(const InstallLayout& layout, const std::string& executable);

// What the command line asks for.
struct LaunchPlan {
  // The switch words ("-scope", "/nodma"), the program's command tail.
  std::vector<std::string> words;
  // The host folder the first selector opens ("" keeps the current one) and
  // the host name of a module file in it to start at once ("" for none).
  std::string start_folder;
  std::string start_file;
  // Set when the command line cannot be followed.
  std::string error;
};

// An argument that names an existing host file or folder is the one path
// (a folder to open, or a file whose folder opens and which starts); any
// other argument beginning with "-" or "/" is a switch word. With no path,
// a current folder that holds no module file opens the shipped modules.
LaunchPlan PlanLaunch(const std::vector<std::string>& arguments, const std::string& current_dir,
                      const InstallLayout& layout);

// Whether the host folder holds a MOD, S3M or XM file (extension in any case).
bool HoldsModules(const std::string& folder);

// On the machine, before the program runs: the plan's folder and file as
// DOS names for the program's start request. A folder outside every drive
// is reported on standard error and left out.
void RequestStart(const LaunchPlan& plan);
