#include "shell/screenshot.h"

#include <algorithm>
#include <vector>

#include "packs/pack.h"
#include "platform/dos/dos.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "shell/notice.h"
#include "shell/shell.h"
#include "shell/vga_palette.h"
#include "support/format.h"

namespace {

constexpr std::size_t kDosNameLength = 8;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kVideoWindowSegment = 0xA000;
constexpr uint32_t kBankBytes = 0x10000;

// Template items of ORBANDEL.PAK: the 320x200 screen, then by screen width.
constexpr int32_t kTemplate320x200 = 11;
struct WidthTemplate {
  uint16_t width;
  int32_t item;
};
constexpr WidthTemplate kWidthTemplates[] = {{640, 12}, {800, 13}, {1024, 14}};

using Bytes = std::vector<uint8_t>;

// The graphics screen being saved: its size and how its rows lie in the
// 64 KiB banks of video memory.
struct Screen {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t bytes_per_line = 0;
  bool banked = false;  // a VESA mode; else mode 13h, one plain window
  uint16_t granularity_kb = 64;
  int32_t template_item = 0;
};

bool FindScreen(Screen& screen) {
  if (shell.DisplayMode == GBARS) {
    screen = {320, 200, 320, false, 64, kTemplate320x200};
    return true;
  }
  uint16_t mode = 0;
  VbeModeInfo info;
  if (VbeGetMode(mode) != kVbeSuccess || VbeGetModeInfo(mode, info) != kVbeSuccess) return false;
  for (const WidthTemplate& entry : kWidthTemplates) {
    if (entry.width != info.x_resolution) continue;
    screen = {info.x_resolution,
              info.y_resolution,
              info.bytes_per_scan_line,
              true,
              std::max<uint16_t>(info.win_granularity_kb, 1),
              entry.item};
    return true;
  }
  return false;
}

// Maps banks into the window as rows and pixels need them, and puts back the
// bank that was mapped before, so the graphics desktop's idea of the mapped
// bank stays true.
class BankWindow {
 public:
  explicit BankWindow(const Screen& screen) : screen_(screen) {
    if (screen_.banked) VbeGetWindow(0, saved_position_);
  }
  ~BankWindow() {
    if (screen_.banked) VbeSetWindow(0, saved_position_);
  }
  BankWindow(const BankWindow&) = delete;
  BankWindow& operator=(const BankWindow&) = delete;

  // The byte at a linear video address, through the window.
  const uint8_t* At(uint32_t address) {
    if (screen_.banked) Map(address / kBankBytes);
    return FarPtr(kVideoWindowSegment, static_cast<uint16_t>(address % kBankBytes));
  }

 private:
  void Map(uint32_t bank) {
    if (bank == mapped_bank_) return;
    VbeSetWindow(0, static_cast<uint16_t>(bank * 64 / screen_.granularity_kb));
    mapped_bank_ = bank;
  }

  const Screen& screen_;
  uint16_t saved_position_ = 0;
  uint32_t mapped_bank_ = UINT32_MAX;
};

// The pixel rows from the bottom row up. A row within one bank is copied
// from the window at once; a row that crosses into the next bank is read
// pixel by pixel, each through its own bank.
void AppendRows(const Screen& screen, Bytes& file) {
  BankWindow window(screen);
  for (int row = screen.height - 1; row >= 0; --row) {
    const uint32_t start = screen.bytes_per_line * static_cast<uint32_t>(row);
    const uint32_t next = start + screen.bytes_per_line;
    if (!screen.banked || start / kBankBytes == next / kBankBytes) {
      const uint8_t* pixels = window.At(start);
      file.insert(file.end(), pixels, pixels + screen.width);
      continue;
    }
    for (uint32_t x = 0; x < screen.width; ++x) file.push_back(*window.At(start + x));
  }
}

// The VGA DAC's 6-bit entries as the bitmap's blue, green, red, 0 quads.
void AppendPalette(Bytes& file) {
  VgaPalette palette;
  ReadVgaPalette(palette);
  for (std::size_t entry = 0; entry < palette.size(); entry += 3) {
    const uint8_t red = palette[entry];
    const uint8_t green = palette[entry + 1];
    const uint8_t blue = palette[entry + 2];
    file.insert(file.end(), {static_cast<uint8_t>(blue * 4), static_cast<uint8_t>(green * 4),
                             static_cast<uint8_t>(red * 4), 0});
  }
}

bool AppendTemplate(int32_t item, Bytes& file) {
  TPack* pack = shell_links.program_pack;
  if (pack == nullptr || !pack->is_open || item > pack->ItemCount ||
      pack->ItemSize[item] < static_cast<int32_t>(kBitmapHeaderBytes)) {
    return false;
  }
  pack->Seekto(item);
  uint8_t header[kBitmapHeaderBytes];
  uint32_t read = 0;
  if (DosRead(pack->PackFile, header, kBitmapHeaderBytes, read) != kDosOk) return false;
  if (read != kBitmapHeaderBytes) return false;
  file.insert(file.end(), header, header + kBitmapHeaderBytes);
  return true;
}

bool BuildBitmap(Bytes& file) {
  Screen screen;
  if (!FindScreen(screen) || !AppendTemplate(screen.template_item, file)) return false;
  file.reserve(kBitmapHeaderBytes + kBitmapPaletteBytes + uint32_t{screen.width} * screen.height);
  AppendPalette(file);
  AppendRows(screen, file);
  return true;
}

void BuildTextScreen(Bytes& file) {
  const uint8_t* cells = FarPtr(kTextSegment, 0);
  file.assign(cells, cells + kTextScreenshotBytes);
}

// The whole file or nothing: a short write (a full disk) removes it again.
bool WriteWholeFile(const std::string& name, const Bytes& bytes) {
  uint16_t handle = 0;
  if (DosCreate(name, 0, handle) != kDosOk) return false;
  uint32_t written = 0;
  const bool complete =
      DosWrite(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written) == kDosOk &&
      written == bytes.size();
  const bool closed = DosClose(handle) == kDosOk;
  if (complete && closed) return true;
  DosDelete(name);
  return false;
}

std::string Failed(std::string_view reason) {
  Bell();
  ShowNotice(std::string("Screenshot not saved: ") + std::string(reason));
  return std::string();
}

}  // namespace

ScreenshotKind ScreenshotKindOf(uint8_t display_mode) {
  if (display_mode == NORM) return {"NORM", "RIP"};
  if (display_mode > NORM && display_mode <= kDisplayModeCount) {
    return {ModeHooks(display_mode).name, "bmp"};
  }
  return {"ORBAN", "bmp"};
}

std::string ScreenshotName(std::string_view prefix, std::string_view extension) {
  for (int32_t number = 0;; ++number) {
    const std::string digits = ZeroPad(number, 3);
    if (prefix.size() + digits.size() > kDosNameLength) return std::string();
    const std::string name = std::string(prefix) + digits + "." + std::string(extension);
    uint8_t attributes = 0;
    if (DosGetAttributes(name, attributes) != kDosOk) return name;
  }
}

std::string TakeScreenshot() {
  const ScreenshotKind kind = ScreenshotKindOf(shell.DisplayMode);
  const std::string name = ScreenshotName(kind.prefix, kind.extension);
  if (name.empty()) return Failed("every " + std::string(kind.prefix) + " number is taken");
  Bytes file;
  if (shell.DisplayMode == NORM) {
    BuildTextScreen(file);
  } else if (!BuildBitmap(file)) {
    return Failed("no bitmap template for this screen");
  }
  if (!WriteWholeFile(name, file))
    return Failed(name + " could not be written (is the disk full?)");
  return name;
}
