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

// 1 to 256 items, in item-number order; the pack must stay below 2 GiB.
PackBuildResult BuildPack(const std::vector<PackItemBytes>& items);

// The CRC a pack's header must hold: the data region, then the offsets
// table, then the sizes table, from the player's seed.
uint32_t PackContentCrc(const std::vector<uint8_t>& data_region, const std::vector<int32_t>& offsets,
                        const std::vector<int32_t>& sizes);

struct PackManifest {
  std::vector<std::string> item_paths;  // "" is an empty item
  std::string error;
};

// Reads a manifest (see README.md): one item per line, in order; paths are
// relative to the manifest's folder.
PackManifest ReadPackManifest(const std::string& manifest_path);

// Reads every item of a manifest and builds the pack.
PackBuildResult BuildPackFromManifest(const std::string& manifest_path);

// Writes bytes to a host file; "" on success, else the reason.
std::string WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
