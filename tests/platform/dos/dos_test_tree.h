#pragma once
// A temporary host folder tree mapped as drive C:, with DOS services of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos_services.h"
#include "platform/machine/machine_settings.h"

class DosTestTree {
 public:
  DosTestTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbandel-dos-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    settings_.drives['C'] = root_;
    settings_.country_from_host = false;
    settings_.program_path = root_ + "/prog/orbandel";
    Write("prog/orbandel", "program");
  }
  ~DosTestTree() {
    services_.reset();
    // Give back write permission so the tree can be removed.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, error)) {
      chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, error);
  }

  pc::MachineSettings& settings() { return settings_; }
  const std::string& root() const { return root_; }
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& content) {
    const std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void Folder(const std::string& relative) { std::filesystem::create_directories(Host(relative)); }

  // Starts DOS over the tree as it is now (settings as they are now).
  pc::DosServices& Start() {
    services_.reset();
    services_ = std::make_unique<pc::DosServices>(settings_);
    return *services_;
  }

 private:
  std::string root_;
  pc::MachineSettings settings_;
  std::unique_ptr<pc::DosServices> services_;
};
