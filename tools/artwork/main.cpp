// orbandel-artwork OUTPUT [--png FOLDER]
//
// Makes every item of ORBANDEL.PAK, DESIGN.PAK, OLDSTYLE.PAK and NEWSTYLE.PAK
// into OUTPUT/<PACK>/ with one manifest per pack (OUTPUT/<PACK>.txt) for the
// pack builder. The same bytes on every run. With --png, also writes a PNG of
// every picture as the screens show it into FOLDER, for looking at.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "tools/artwork/artwork.h"
#include "tools/packbuilder/packbuilder.h"

namespace {

// Writes the items and a manifest per pack; "" on success.
std::string WritePacks(const artwork::Artwork& art, const std::filesystem::path& output) {
  std::map<std::string, std::map<int, const artwork::Item*>> packs;
  for (const artwork::Item& item : art.items) packs[item.pack][item.number] = &item;
  for (const auto& [pack, items] : packs) {
    const std::filesystem::path folder = output / pack;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot create " + folder.string();
    std::string manifest = "# " + pack + ".PAK, made by orbandel-artwork: one item a line.\n";
    const int last = items.rbegin()->first;
    for (int number = 1; number <= last; ++number) {
      const auto found = items.find(number);
      if (found == items.end()) {
        manifest += "-\n";
      } else if (found->second->absent) {
        manifest += "none\n";
      } else {
        const std::string result =
            WriteHostFile((folder / found->second->file).string(), found->second->bytes);
        if (!result.empty()) return result;
        manifest += pack + "/" + found->second->file + "\n";
      }
    }
    const std::string result = WriteHostFile((output / (pack + ".txt")).string(),
                                             artwork::Bytes(manifest.begin(), manifest.end()));
    if (!result.empty()) return result;
  }
  return "";
}

std::string WritePreviews(const artwork::Artwork& art, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot create " + folder.string();
  for (const artwork::Preview& preview : art.previews) {
    const std::string result =
        artwork::WritePng((folder / (preview.name + ".png")).string(), preview.image);
    if (!result.empty()) return result;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::string png_folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--png" && i + 1 < argc) {
      png_folder = argv[++i];
    } else if (output.empty() && !word.starts_with("-")) {
      output = word;
    } else {
      output.clear();
      break;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: orbandel-artwork OUTPUT [--png FOLDER]\n");
    return 2;
  }
  artwork::Fonts fonts;
  if (!fonts.error().empty()) {
    std::fprintf(stderr, "orbandel-artwork: %s\n", fonts.error().c_str());
    return 1;
  }
  const artwork::Artwork art = artwork::MakeArtwork(fonts);
  std::string result = WritePacks(art, output);
  if (result.empty() && !png_folder.empty()) result = WritePreviews(art, png_folder);
  if (!result.empty()) {
    std::fprintf(stderr, "orbandel-artwork: %s\n", result.c_str());
    return 1;
  }
  return 0;
}
