// orbandel-ripconvert [--png FILE.png] [--text FILE.txt] SCREEN.RIP
//
// Turns a text screenshot of the player into a PNG picture (drawn by the
// virtual PC's own text renderer) and into UTF-8 text. With neither option
// both are written beside the screenshot, as SCREEN.png and SCREEN.txt.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/video/png_file.h"
#include "tools/ripconvert/ripconvert.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: orbandel-ripconvert [--png FILE.png] [--text FILE.txt] SCREEN.RIP\n");
  return 2;
}

bool WriteText(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) stream << line << '\n';
  stream.close();
  return static_cast<bool>(stream);
}

}  // namespace

int main(int argc, char** argv) {
  std::string png_path;
  std::string text_path;
  std::string rip_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if ((word == "--png" || word == "--text") && i + 1 < argc) {
      (word == "--png" ? png_path : text_path) = argv[++i];
    } else if (!word.empty() && word[0] != '-' && rip_path.empty()) {
      rip_path = word;
    } else {
      return Usage();
    }
  }
  if (rip_path.empty()) return Usage();
  if (png_path.empty() && text_path.empty()) {
    png_path = std::filesystem::path(rip_path).replace_extension(".png").string();
    text_path = std::filesystem::path(rip_path).replace_extension(".txt").string();
  }

  std::vector<uint8_t> cells;
  std::string error;
  if (!ReadRipFile(rip_path, cells, error)) {
    std::fprintf(stderr, "orbandel-ripconvert: %s\n", error.c_str());
    return 1;
  }
  if (!png_path.empty() && !pc::SavePng(png_path, RenderRip(cells))) {
    std::fprintf(stderr, "orbandel-ripconvert: cannot write %s\n", png_path.c_str());
    return 1;
  }
  if (!text_path.empty() && !WriteText(text_path, RipTextLines(cells))) {
    std::fprintf(stderr, "orbandel-ripconvert: cannot write %s\n", text_path.c_str());
    return 1;
  }
  return 0;
}
