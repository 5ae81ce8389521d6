// The DAC palette: bursts to and from the DAC ports, the standard palette and
// the fades, which step once per vertical retrace.
#include <algorithm>

#include "graphics/desktop.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"

// Moves 256-colour palettes between memory and the DAC and animates fades. A palette holds red,
// green and blue for each index in turn, so a colour starts at index * 3. Both fades work in the
// shared FadeWork, changing it one level per step and sending it whole to the DAC at a retrace.
// They return only when the fade is over.
Palette DesktopPalette{};
Palette FadeWork{};
// Milliseconds added after each fade step, on top of the wait for the retrace.
uint16_t FadeDelay = 3;

namespace {

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kStatusRetrace = 0x08;
// Enough for components from 0 to 63: at most 63 steps that change something and one that finds
// nothing left to do.
constexpr int kMaxFadeSteps = 64;

// Which components SetRamp writes.
enum RampComponents : uint8_t {
  kRampRed = 0,
  kRampRedGreen = 16,
  kRampBlue = 32,
  kRampGreenBlue = 48,
  kRampAll = 64,
};

void SetRamp(Palette& palette, int first, int last, int base, RampComponents components) {
  const bool red = components == kRampRed || components == kRampRedGreen || components == kRampAll;
  const bool green =
      components == kRampRedGreen || components == kRampGreenBlue || components == kRampAll;
  const bool blue =
      components == kRampBlue || components == kRampGreenBlue || components == kRampAll;
  for (int index = first; index <= last; ++index) {
    // The colour level follows the index: indices 16 to 30 with base 25 get levels 41 to 55.
    const auto value = static_cast<uint8_t>(index + base);
    if (red) palette[static_cast<size_t>(index) * 3] = value;
    if (green) palette[static_cast<size_t>(index) * 3 + 1] = value;
    if (blue) palette[static_cast<size_t>(index) * 3 + 2] = value;
  }
}

struct Entry {
  uint8_t index, red, green, blue;
};
// In the order they are set; 12 is set twice, the second value stays.
constexpr Entry kDesktopEntries[] = {
    {0, 0, 0, 0},     {1, 0, 0, 63},    {2, 0, 31, 0},    {3, 0, 31, 31},   {4, 42, 0, 0},
    {5, 48, 0, 48},   {6, 50, 32, 0},   {7, 32, 32, 32},  {8, 16, 16, 16},  {9, 0, 42, 63},
    {10, 0, 63, 0},   {11, 0, 63, 63},  {12, 63, 20, 0},  {13, 63, 0, 63},  {14, 63, 63, 0},
    {15, 63, 63, 63}, {79, 63, 63, 63}, {80, 54, 55, 46}, {81, 57, 33, 37}, {82, 58, 42, 3},
    {83, 50, 51, 42}, {84, 46, 47, 38}, {85, 58, 59, 50}, {87, 62, 63, 54}, {255, 255, 255, 255},
    {12, 60, 20, 20},
};

// The pause after a fade step, spent waiting on the machine clock.
void PauseAfterFadeStep() {
  WaitUntil(MachineNow() + pc::MachineTime{FadeDelay} * pc::kNanosecondsPerMillisecond);
}

// Steps FadeWork toward target by 1 per component; a step that changes
// nothing is the last one, and is still shown.
template <typename StepComponent>
void Fade(StepComponent&& step_component) {
  for (int step = 0; step < kMaxFadeSteps; ++step) {
    bool changed = false;
    // |= does not short-circuit, so all components move in the same step. Smaller distances finish
    // first, and the largest one sets the length of the fade.
    for (size_t i = 0; i < FadeWork.size(); ++i) changed |= step_component(i);
    // Waiting first puts the start of the palette write at the start of a retrace, which keeps the
    // colour change out of the visible picture.
    WaitRetrace();
    SetPalette(FadeWork);
    PauseAfterFadeStep();
    if (!changed) break;
  }
}

}  // namespace

void SetPalette(const Palette& palette) {
  // One index write is enough, as the DAC moves to the next colour by itself after three data
  // bytes.
  PortOut8(kDacWriteIndexPort, 0);
  for (const uint8_t value : palette) PortOut8(kDacDataPort, value);
}

void GetPalette(Palette& palette) {
  PortOut8(kDacReadIndexPort, 0);
  for (uint8_t& value : palette) value = PortIn8(kDacDataPort);
}

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut8(kDacWriteIndexPort, index);
  PortOut8(kDacDataPort, red);
  PortOut8(kDacDataPort, green);
  PortOut8(kDacDataPort, blue);
}

void BlackPalette() {
  // The counter is an int because a uint8_t could not reach 256 and the loop would not end.
  for (int index = 0; index < 256; ++index) SetPaletteEntry(static_cast<uint8_t>(index), 0, 0, 0);
}

void GreyPalette() {
  Palette grey{};
  // i / 3 is the colour index, and dividing by 4 brings 0..255 to the DAC's 0..63: index 200 gets
  // level 50.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i / 3 / 4);
  SetPalette(grey);
}

void FadeIn(const Palette& target) {
  // Starts from black without asking the DAC, so a screen that is not black jumps there at the
  // first step. target must not be FadeWork itself, which is cleared here.
  FadeWork.fill(0);
  Fade([&](size_t i) {
    if (FadeWork[i] >= target[i]) return false;
    ++FadeWork[i];
    return true;
  });
}

void FadeOut() {
  // Starts from what the DAC holds now, so it works whichever palette was set last.
  GetPalette(FadeWork);
  Fade([](size_t i) {
    if (FadeWork[i] == 0) return false;
    --FadeWork[i];
    return true;
  });
}

void LoadDesktopPalette() {
  // Indices that neither a ramp nor an entry covers stay black.
  DesktopPalette.fill(0);
  SetRamp(DesktopPalette, 0, 0, 0, kRampAll);
  SetRamp(DesktopPalette, 16, 30, 25, kRampRed);
  SetRamp(DesktopPalette, 31, 46, 0, kRampRedGreen);
  SetRamp(DesktopPalette, 47, 62, 0, kRampBlue);
  SetRamp(DesktopPalette, 63, 78, 10, kRampGreenBlue);
  for (const Entry& entry : kDesktopEntries) {
    const size_t at = size_t{entry.index} * 3;
    DesktopPalette[at] = entry.red;
    DesktopPalette[at + 1] = entry.green;
    DesktopPalette[at + 2] = entry.blue;
  }
  SetPalette(DesktopPalette);
}

// Returns at the start of a retrace. The first loop lets one already running pass; without it, two
// calls in quick succession could both return within the same retrace and fades would run too
// fast.
void WaitRetrace() {
  while (PortIn8(kInputStatusPort) & kStatusRetrace) {}
  while (!(PortIn8(kInputStatusPort) & kStatusRetrace)) {}
}
