// orbandel-contactsheet [--packs DIR] OUTDIR
//
// Draws, on a headless virtual PC, the title screen at 0%, 50% and 100%, a
// message page in both styles, every picture item as its reader shows it,
// the lettering of both styles and the mouse cursor, and writes each screen
// as a PNG file into OUTDIR. The packs come from the build's program folder
// unless --packs names another; a missing pack is reported and the screens
// that need it are left out.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "tools/contactsheet/sheets.h"

namespace {

struct Options {
  std::filesystem::path packs = ORBANDEL_PROGRAM_DIR;
  std::filesystem::path output;
};

void Usage() {
  std::fprintf(stderr,
               "usage: orbandel-contactsheet [--packs DIR] OUTDIR\n"
               "  DIR defaults to the build's program folder: %s\n",
               ORBANDEL_PROGRAM_DIR);
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--packs" && i + 1 < argc) {
      options.packs = argv[++i];
    } else if (!word.empty() && word[0] == '-') {
      return std::nullopt;
    } else if (options.output.empty()) {
      options.output = word;
    } else {
      return std::nullopt;
    }
  }
  if (options.output.empty()) return std::nullopt;
  return options;
}

// The last line the program wrote, which holds a fatal stop's message.
std::string LastLine(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(options->output, error);
  if (error || !std::filesystem::is_directory(options->output)) {
    std::fprintf(stderr, "orbandel-contactsheet: cannot make the folder %s\n",
                 options->output.c_str());
    return 1;
  }

  // The packs' folder is drive C: and the program lies in its root.
  pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
  settings.drives['C'] = options->packs.string();
  settings.program_path = (options->packs / "ORBANDEL.EXE").string();
  pc::Harness harness(settings);

  auto present = [&](const std::string& pack) {
    return std::filesystem::is_regular_file(options->packs / pack);
  };
  for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
    if (!present(pack)) {
      std::printf("%s is missing from %s: the screens that need it are left out\n", pack,
                  options->packs.c_str());
    }
  }
  // The desktop's start opens DESIGN.PAK; its state is set up before that,
  // so without the pack the other screens still draw.
  harness.Run([&] {
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    SetFont(&DesktopFont);
    return 0;
  });
  harness.Run([&] {
    if (present("ORBANDEL.PAK")) OrbandelPack.Init("C:\\ORBANDEL.PAK");
    return 0;
  });

  int written = 0;
  int failed = 0;
  for (const contact_sheet::Sheet& sheet : contact_sheet::Sheets()) {
    std::string missing;
    for (const std::string& pack : sheet.packs) {
      if (!present(pack)) missing += (missing.empty() ? "" : ", ") + pack;
    }
    if (!missing.empty()) {
      std::printf("left out %-36s %s (needs %s)\n", sheet.file.c_str(), sheet.what.c_str(),
                  missing.c_str());
      continue;
    }
    const size_t output_before = harness.ConsoleOutput().size();
    const pc::Harness::Result result = harness.Run([&] {
      sheet.draw();
      return 0;
    });
    if (result.end != pc::Harness::End::kReturned) {
      ++failed;
      std::printf("failed   %-36s %s: %s\n", sheet.file.c_str(), sheet.what.c_str(),
                  LastLine(harness.ConsoleOutput().substr(output_before)).c_str());
      continue;
    }
    const std::filesystem::path path = options->output / sheet.file;
    if (!harness.SaveScreenshot(path.string())) {
      ++failed;
      std::printf("failed   %-36s cannot write %s\n", sheet.file.c_str(), path.c_str());
      continue;
    }
    harness.Run([] {
      HideCursor();
      return 0;
    });
    ++written;
    std::printf("wrote    %-36s %s\n", sheet.file.c_str(), sheet.what.c_str());
  }
  std::printf("%d pictures in %s%s\n", written, options->output.c_str(),
              failed ? ", some screens failed" : "");
  return failed ? 1 : 0;
}
