// The 3D bars' screen: the BIOS's 320x200 mode with a grey ramp, the
// off-screen picture in conventional memory and the background kept in an
// extended-memory block, copied back before every frame.
#include "display/gbars.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/backdrops.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/xmsmem.h"

namespace {

constexpr uint8_t kBiosMode320x200 = 0x13;
constexpr uint16_t kVideoSegment = 0xA000;
constexpr int32_t kBackgroundItem = 4;
constexpr uint32_t kPictureHeaderBytes = 14 + 768;  // GFX header and palette, skipped
constexpr uint16_t kBackgroundBlockKib = 63;
constexpr int kGridSize = 4;

uint16_t stage_segment = 0;
uint16_t background_block = 0;  // the XMS handle; 0 while there is none
// The background in the program's own memory, kept only when no
// extended-memory block could hold it.
std::vector<uint8_t> background_kept;

std::span<uint8_t> Stage() { return {FarPtr(stage_segment, 0), kStageBytes}; }
uint32_t StageAddress() { return MakeFarAddress(stage_segment, 0); }

void ReadBackground() {
  OrbandelPack.Seekto(kBackgroundItem);
  uint32_t position = 0;
  uint32_t bytes_read = 0;
  const bool read =
      OrbandelPack.ItemSize[kBackgroundItem] >=
          static_cast<int32_t>(kPictureHeaderBytes + kStageBytes) &&
      DosSeek(OrbandelPack.PackFile, kPictureHeaderBytes, kDosSeekCurrent, position) == kDosOk &&
      DosRead(OrbandelPack.PackFile, Stage().data(), kStageBytes, bytes_read) == kDosOk &&
      bytes_read == kStageBytes;
  if (!read) {
    FatalError("GBars.StartMode: Background item 4 of " + OrbandelPack.PackName +
               " is shorter than " + std::to_string(kPictureHeaderBytes + kStageBytes) + " bytes!");
  }
}

// Without a driver, or with its memory used up, the background stays in the
// program's own memory: fetching from handle 0 would copy conventional
// memory from address 0 instead.
void KeepBackground() {
  background_block = XmsAlloc(kBackgroundBlockKib);
  if (background_block != 0 && XmsStore(StageAddress(), kStageBytes, background_block, 0)) return;
  if (background_block != 0) XmsRelease(background_block);
  background_block = 0;
  background_kept.assign(Stage().begin(), Stage().end());
}

void RestoreBackground() {
  if (background_block != 0) {
    XmsFetch(background_block, 0, kStageBytes, StageAddress());
  } else {
    std::copy(background_kept.begin(), background_kept.end(), Stage().begin());
  }
}

}  // namespace

void GbarsStartMode() {
  GbarsLeaveMode();
  VideoSetMode(kBiosMode320x200);
  // The BIOS mapped bank 0 behind the desktop's back.
  BankCache = kBankUnknown;
  SetPalette(GreyRampPalette());
  stage_segment = AllocateConventional(kStageBytes);
  ReadBackground();
  KeepBackground();
}

void GbarsUpdateMode() {
  if (stage_segment == 0) return;
  RestoreBackground();
  const std::span<uint8_t> stage = Stage();
  const uint8_t used = GetUsedChannelCount();
  // Back rows first, so the nearer boxes cover the ones behind them.
  for (int column = 0; column < kGridSize; ++column) {
    for (int row = kGridSize - 1; row >= 0; --row) {
      const int channel = column + kGridSize * row;
      if (channel >= used) continue;
      const uint8_t level = GetChannelLevel(static_cast<uint16_t>(channel));
      if (level == 0 && !shell.zero_bar) continue;
      DrawBox(stage, column, row, level, static_cast<uint8_t>(level / 2 + 20));
    }
  }
  // One frame per retrace, copied while the beam is out of sight.
  WaitRetrace();
  std::memcpy(FarPtr(kVideoSegment, 0), stage.data(), kStageRows * kStageWidth);
}

void GbarsLeaveMode() {
  if (background_block != 0) XmsRelease(background_block);
  background_block = 0;
  background_kept.clear();
  if (stage_segment != 0) DosFree(stage_segment);
  stage_segment = 0;
}
