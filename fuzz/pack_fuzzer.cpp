// A pack file in every part the program gives a pack: its directory and
// every item's position, the two font items as DESIGN.PAK, the title, the
// message background, a tiled picture and the PCX picture as ORBANDEL.PAK,
// lettering as a style pack, and the integrity check with both kinds of
// progress. Each use starts from the pack freshly opened.
#include <cstdint>

#include "config/settings.h"
#include "fuzz/fuzz_machine.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "support/messagepage.h"

namespace {

constexpr const char* kPackPath = "C:\\FUZZ.PAK";
constexpr int32_t kMostItemsVisited = 32;

uint8_t Brighter(uint8_t index) { return static_cast<uint8_t>(index | 0x80); }

// The progress procedure's part of the bargain: it keeps the position it drew up to.
void FollowProgress(int16_t, int16_t, int32_t& last, int32_t position, int32_t, int32_t, double) {
  last = position;
}

void VisitItems() {
  TPack pack;
  fuzz::RunProgram([&] {
    pack.Init(kPackPath);
    for (int32_t item = 0; item <= std::min(pack.ItemCount, kMostItemsVisited) + 1; ++item) {
      fuzz::RunProgram([&] { pack.Seekto(item); });
    }
  });
  pack.Done();
}

void CheckIntegrity(uint8_t progress_mode) {
  TPack pack;
  fuzz::RunProgram([&] {
    pack.Init(kPackPath);
    pack.ProgressMode = progress_mode;
    pack.ProgressProc = FollowProgress;
    pack.ProgressHeight = 20;
    pack.ProgressScale = 0.5;
    pack.CheckIntegrity();
  });
  pack.Done();
}

void UseAsDesignPack() {
  DesignPack.Done();
  fuzz::RunOnDesktop([] {
    DesignPack.Init(kPackPath);
    Font font{};
    LoadFont(1, font);
    LoadFont(3, font);
  });
  DesignPack.Done();
}

void UseAsProgramPack() {
  OrbandelPack.Done();
  TShowGraphics pictures;
  fuzz::RunOnDesktop([&] {
    OrbandelPack.Init(kPackPath);
    UsePackItem(1);
    pictures.ShowGfx("FUZZ.PAK item 1", 0, 0, true);
  });
  UseOwnFiles();
  fuzz::RunOnDesktop([] {
    settings.message_background = true;
    OpenMessagePage(30, 30);
  });
  fuzz::RunOnDesktop([] { TilePicture(0, 0, 200, 150, 9, Brighter); });
  fuzz::RunOnDesktop([&] {
    OrbandelPack.Seekto(2);
    pictures.ShowPcx(OrbandelPack.PackFile, OrbandelPack.ItemOffset[2], OrbandelPack.ItemSize[2],
                     kCentred, kCentred, kPcxAtOnce, true);
  });
  UseOwnFiles();
  OrbandelPack.Done();
}

void UseAsStylePack() {
  fuzz::RunOnDesktop([] {
    OpenStylePack("FUZZ", 1.5);
    StyleTextWidth("Orbandel Player");
    DrawStyleText(10, 10, "Orbandel Player 0.9 (c) !?");
    DrawStyleTextCentred(200, "jMW");
  });
  StylePack.Done();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("FUZZ.PAK", {data, size});
  fuzz::FuzzMachine machine;
  settings = Settings{};
  fuzz::StartDesktop();
  VisitItems();
  UseAsDesignPack();
  UseAsProgramPack();
  UseAsStylePack();
  CheckIntegrity(kPackProgressDots);
  CheckIntegrity(kPackProgressProc);
  fuzz::CloseGraphicsPacks();
  return 0;
}
