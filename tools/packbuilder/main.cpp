// orbandel-pack MANIFEST OUTPUT: builds a pack file from the items a manifest lists.
#include <cstdio>
#include <string>

#include "tools/packbuilder/packbuilder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orbandel-pack MANIFEST OUTPUT.PAK\n");
    return 2;
  }
  const PackBuildResult pack = BuildPackFromManifest(argv[1]);
  if (!pack.error.empty()) {
    std::fprintf(stderr, "orbandel-pack: %s\n", pack.error.c_str());
    return 1;
  }
  const std::string error = WriteHostFile(argv[2], pack.bytes);
  if (!error.empty()) {
    std::fprintf(stderr, "orbandel-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
