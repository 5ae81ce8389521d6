#include "tools/packbuilder/packbuilder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "packs/crc32.h"
#include "packs/pack.h"

namespace {

void AppendLongint(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> TableBytes(const std::vector<int32_t>& table) {
  std::vector<uint8_t> bytes;
  for (const int32_t value : table) AppendLongint(bytes, static_cast<uint32_t>(value));
  return bytes;
}

bool ReadHostFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

uint32_t PackContentCrc(const std::vector<uint8_t>& data_region,
                        const std::vector<int32_t>& offsets, const std::vector<int32_t>& sizes) {
  uint32_t crc = Crc32UpdateBytes(PackCrcSeed, data_region);
  crc = Crc32UpdateBytes(crc, TableBytes(offsets));
  return Crc32UpdateBytes(crc, TableBytes(sizes));
}

PackBuildResult BuildPack(const std::vector<PackItemBytes>& items,
                          const std::vector<bool>& absent) {
  PackBuildResult result;
  if (items.empty() || items.size() > static_cast<std::size_t>(kPackMaxItems)) {
    result.error = "a pack holds 1 to 256 items, not " + std::to_string(items.size());
    return result;
  }
  const uint64_t data_start = kPackHeaderBytes + 8 * uint64_t{items.size()};
  uint64_t position = data_start;
  std::vector<int32_t> offsets;
  std::vector<int32_t> sizes;
  std::vector<uint8_t> data_region;
  for (std::size_t index = 0; index < items.size(); ++index) {
    const PackItemBytes& item = items[index];
    if (index < absent.size() && absent[index]) {
      if (!item.empty()) {
        result.error = "absent item " + std::to_string(index + 1) + " has bytes";
        return result;
      }
      offsets.push_back(0);
      sizes.push_back(0);
      continue;
    }
    if (position + item.size() > uint64_t{INT32_MAX}) {
      result.error = "the pack would exceed 2 GiB";
      return result;
    }
    offsets.push_back(static_cast<int32_t>(position));
    sizes.push_back(static_cast<int32_t>(item.size()));
    data_region.insert(data_region.end(), item.begin(), item.end());
    position += item.size();
  }
  std::vector<uint8_t>& bytes = result.bytes;
  bytes.assign(kPackSignature.begin(), kPackSignature.end());
  AppendLongint(bytes, PackContentCrc(data_region, offsets, sizes));
  AppendLongint(bytes, static_cast<uint32_t>(items.size()));
  const std::vector<uint8_t> offset_bytes = TableBytes(offsets);
  const std::vector<uint8_t> size_bytes = TableBytes(sizes);
  bytes.insert(bytes.end(), offset_bytes.begin(), offset_bytes.end());
  bytes.insert(bytes.end(), size_bytes.begin(), size_bytes.end());
  bytes.insert(bytes.end(), data_region.begin(), data_region.end());
  return result;
}

PackManifest ReadPackManifest(const std::string& manifest_path) {
  PackManifest manifest;
  std::ifstream file(manifest_path);
  if (!file) {
    manifest.error = "cannot open manifest " + manifest_path;
    return manifest;
  }
  const std::filesystem::path folder = std::filesystem::path(manifest_path).parent_path();
  std::string line;
  while (std::getline(file, line)) {
    const std::string entry = TrimBlanks(line);
    if (entry.empty() || entry[0] == '#') continue;
    manifest.absent.push_back(entry == "none");
    if (entry == "-" || entry == "none") {
      manifest.item_paths.emplace_back();
    } else {
      const std::filesystem::path path(entry);
      manifest.item_paths.push_back((path.is_absolute() ? path : folder / path).string());
    }
  }
  if (file.bad()) manifest.error = "cannot read manifest " + manifest_path;
  return manifest;
}

PackBuildResult BuildPackFromManifest(const std::string& manifest_path) {
  PackBuildResult result;
  const PackManifest manifest = ReadPackManifest(manifest_path);
  if (!manifest.error.empty()) {
    result.error = manifest.error;
    return result;
  }
  std::vector<PackItemBytes> items;
  for (const std::string& path : manifest.item_paths) {
    PackItemBytes bytes;
    if (!path.empty() && !ReadHostFile(path, bytes)) {
      result.error = "cannot read item " + std::to_string(items.size() + 1) + " (" + path + ")";
      return result;
    }
    items.push_back(std::move(bytes));
  }
  return BuildPack(items, manifest.absent);
}

std::string WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return "cannot create " + path;
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  return file ? "" : "cannot write " + path;
}
