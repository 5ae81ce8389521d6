#pragma once
// Builds pack files for the player on the host: a "PAK" 1Ah header, the
// stored CRC, the item count, the offsets and sizes tables, then the items'
// bytes in order. The CRC is computed exactly as the player checks it.
#include <cstdint>
#include <string>
#include <vector>

using PackItemBytes = std::vector<uint8_t>;

struct PackBuildResult {
  std::vector<uint8_t> bytes;  // the whole pack file, empty on error
  std::string error;           // why nothing was built
};

// 1 to 256 items, in item-number order; the pack must stay below 2 GiB. An item
// marked in absent (a shorter list marks nothing beyond its end) gets offset 0
// and size 0 in the directory: the style lettering reads offset 0 as "this
// character has no glyph". Such an item must be empty.
PackBuildResult BuildPack(const std::vector<PackItemBytes>& items,
                          const std::vector<bool>& absent = {});

// The CRC a pack's header must hold: the data region, then the offsets
// table, then the sizes table, from the player's seed.
uint32_t PackContentCrc(const std::vector<uint8_t>& data_region,
                        const std::vector<int32_t>& offsets, const std::vector<int32_t>& sizes);

struct PackManifest {
  std::vector<std::string> item_paths;  // "" is an empty or absent item
  std::vector<bool> absent;             // one flag per item: a "none" line
  std::string error;
};

// Reads a manifest (see README.md): one item per line, in order; paths are
// relative to the manifest's folder.
PackManifest ReadPackManifest(const std::string& manifest_path);

// Reads every item of a manifest and builds the pack.
PackBuildResult BuildPackFromManifest(const std::string& manifest_path);

// Writes bytes to a host file; "" on success, else the reason.
std::string WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
