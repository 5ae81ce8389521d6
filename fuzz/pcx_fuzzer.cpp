// A PCX picture through the PCX reader: from its own file, shown at once and
// centred, and as an item in the middle of a larger file, faded in at the
// screen's corner, so that nothing may be read past the item's end.
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"

namespace {

constexpr size_t kItemMargin = 16;

void ShowItem(const char* path, uint32_t offset, uint32_t size, uint16_t x, uint16_t y,
              uint8_t mode) {
  const fuzz::DosFile file(path);
  uint32_t position = 0;
  if (!file.is_open() ||
      DosSeek(file.handle(), static_cast<int32_t>(offset), kDosSeekStart, position) != kDosOk) {
    return;
  }
  TShowGraphics pictures;
  pictures.ShowPcx(file.handle(), static_cast<int32_t>(offset), static_cast<int32_t>(size), x, y,
                   mode, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Input picture(data, size);
  fuzz::WriteFile("FUZZ.PCX", picture);
  std::vector<uint8_t> item(kItemMargin, 0xC1);
  item.insert(item.end(), picture.begin(), picture.end());
  item.insert(item.end(), kItemMargin, 0xC1);
  fuzz::WriteFile("FUZZITEM.BIN", item);
  fuzz::FuzzMachine machine;
  fuzz::StartDesktop();
  const auto bytes = static_cast<uint32_t>(size);
  fuzz::RunOnDesktop([&] { ShowItem("C:\\FUZZ.PCX", 0, bytes, kCentred, kCentred, kPcxAtOnce); });
  fuzz::RunOnDesktop([&] { ShowItem("C:\\FUZZITEM.BIN", kItemMargin, bytes, 0, 0, kPcxFade); });
  fuzz::CloseGraphicsPacks();
  return 0;
}
