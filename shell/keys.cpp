#include "shell/keys.h"

#include <array>

#include "config/settings.h"
#include "engine/engine.h"
#include "shell/dos_shell.h"
#include "shell/modes.h"
#include "shell/notice.h"
#include "shell/pan_file.h"
#include "shell/play_loop.h"
#include "shell/screenshot.h"
#include "shell/shell.h"
#include "shell/vga_palette.h"

namespace {

constexpr int8_t kFullSeparation = 127;
constexpr int8_t kSeparationStep = 16;
constexpr uint8_t kMaxVolume = 64;
constexpr uint8_t kMadnessLevels = 3;

// Normal key codes (after the conversion to capitals).
enum NormalKey : uint8_t {
  kCtrlA = 1,
  kCtrlD = 4,
  kCtrlF = 6,
  kCtrlEnter = 10,
  kCtrlL = 12,
  kEnter = 13,
  kEscape = 27,
};

// Extended keys by scan code.
enum ScanCode : uint8_t {
  kAltP = 25,
  kAltEnter = 28,
  kAltS = 31,
  kAltD = 32,
  kAltM = 50,
  kF1 = 59,
  kUp = 72,
  kPgUp = 73,
  kDown = 80,
  kPgDn = 81,
  kCtrlF1 = 94,
  kCtrlHome = 119,
};

struct ModeKey {
  char key;
  uint8_t mode;
};
constexpr std::array<ModeKey, kDisplayModeCount> kModeKeys = {{
    {'N', NORM},
    {'S', SCORE},
    {'B', BARS},
    {'L', LINES},
    {'G', GBARS},
    {'C', FREQC},
    {'V', VOLC},
    {'H', HLINE},
    {'P', PIANO},
    {'E', SCOPE},
    {'D', DECK},
}};

void HandSeparation(int8_t separation) {
  shell.stereo_separation = separation;
  SetStereoSeparation(separation);
}

KeyOutcome StartChosenIf(bool moved) {
  return moved ? KeyOutcome::kStartChosen : KeyOutcome::kContinue;
}

KeyOutcome HandleExtendedKey(uint8_t scan_code) {
  switch (scan_code) {
    case kAltP: TogglePause(); break;
    case kAltEnter: return StartChosenIf(StepToPreviousModule());
    case kAltS: SoloCurrentChannel(); break;
    case kAltD: RunDosShell(); break;
    case kAltM: ToggleMono(); break;
    case kF1: ShowHelpPage(); break;
    case kUp: PreviousChannel(); break;
    case kPgUp: PreviousOrder(); break;
    case kDown: NextChannel(); break;
    case kPgDn: NextOrder(); break;
    case kCtrlF1: TakeScreenshot(); break;
    case kCtrlHome: JumpToOrder(0); break;
    default: break;
  }
  return KeyOutcome::kContinue;
}

KeyOutcome HandleNormalKey(uint8_t code) {
  for (const ModeKey& mode_key : kModeKeys) {
    if (code == static_cast<uint8_t>(mode_key.key)) {
      SelectDisplayMode(mode_key.mode);
      return KeyOutcome::kContinue;
    }
  }
  if (code >= '1' && code <= '9') ToggleChannel(static_cast<uint8_t>(code - '1'));
  switch (code) {
    case kCtrlA: SavePanSettings(); break;
    case kCtrlD: DefaultVolumeAndPanning(); break;
    case kCtrlF: FlipStereo(); break;
    case kCtrlEnter: return StartChosenIf(StepToNextModule());
    case kCtrlL: LoadPanSettings(); break;
    case kEnter: return KeyOutcome::kLeaveToSelector;
    case kEscape:
      if (shell.QuitArmed) return KeyOutcome::kQuit;
      ArmQuit();
      break;
    case '(': VolumeDown(); break;
    case ')': VolumeUp(); break;
    case '0': ToggleChannel(9); break;
    case 'F': shell.highline_fade = !shell.highline_fade; break;
    case 'M': CycleMadnessLevel(); break;
    case 'O': shell.one_score = !shell.one_score; break;
    case 'T': shell.zero_bar = !shell.zero_bar; break;
    case 'Y': settings.plasma = !settings.plasma; break;
    case '[': SeparationUp(); break;
    case ']': SeparationDown(); break;
    default: break;
  }
  return KeyOutcome::kContinue;
}

}  // namespace

KeyOutcome HandlePlayKey(uint8_t code, uint8_t scan_code) {
  return code == 0 ? HandleExtendedKey(scan_code) : HandleNormalKey(code);
}

void SeparationUp() {
  const int8_t separation = shell.stereo_separation;
  HandSeparation(separation >= kFullSeparation - kSeparationStep
                     ? kFullSeparation
                     : static_cast<int8_t>(separation + kSeparationStep));
}

void SeparationDown() {
  const int8_t separation = shell.stereo_separation;
  HandSeparation(separation <= -(kFullSeparation - kSeparationStep)
                     ? static_cast<int8_t>(-kFullSeparation)
                     : static_cast<int8_t>(separation - kSeparationStep));
}

void FlipStereo() { HandSeparation(static_cast<int8_t>(-shell.stereo_separation)); }

void DefaultVolumeAndPanning() {
  HandSeparation(kFullSeparation);
  SetGlobalVolume(kMaxVolume);
}

void VolumeDown() {
  const uint8_t volume = GetGlobalVolume();
  if (volume == 0) return;
  SetGlobalVolume(volume - 1);
  shell.remembered_volume = static_cast<uint8_t>(volume - 1);
}

void VolumeUp() {
  const uint8_t volume = GetGlobalVolume();
  if (volume >= kMaxVolume) return;
  SetGlobalVolume(volume + 1);
  shell.remembered_volume = static_cast<uint8_t>(volume + 1);
}

void ToggleChannel(uint8_t channel) {
  SetChannelMute(channel, GetChannelMuted(channel) == 0 ? 1 : 0);
}

void SelectDisplayMode(uint8_t mode) {
  shell.DisplayMode = mode;
  StartShellMode();
}

void ArmQuit() {
  shell.QuitArmed = true;
  shell.QuitArmCountdown = kQuitArmRows;
  ReadVgaPalette(shell.armed_palette);
  ArmShellMode();
}

void CycleMadnessLevel() {
  settings.madness_level = static_cast<uint8_t>((settings.madness_level + 1) % kMadnessLevels);
}

void SoloCurrentChannel() {
  const uint8_t channels = GetChannelCount();
  bool all_on = true;
  for (uint16_t ch = 0; ch < channels; ++ch) all_on = all_on && GetChannelMuted(ch) == 0;
  const bool solo = all_on || GetChannelMuted(shell.CurrentChannel) == 1;
  for (uint16_t ch = 0; ch < channels; ++ch) {
    SetChannelMute(ch, solo && ch != shell.CurrentChannel ? 1 : 0);
  }
}

void ToggleMono() {
  settings.mono = !settings.mono;
  SetPanningEffects(settings.mono ? 0 : 1);
  HandSeparation(settings.mono ? 0 : kFullSeparation);
}

void PreviousChannel() {
  const uint8_t channels = GetChannelCount();
  if (channels == 0) return;
  shell.CurrentChannel = shell.CurrentChannel == 0 ? static_cast<uint8_t>(channels - 1)
                                                   : static_cast<uint8_t>(shell.CurrentChannel - 1);
}

void NextChannel() {
  const uint8_t channels = GetChannelCount();
  if (channels == 0) return;
  shell.CurrentChannel =
      shell.CurrentChannel + 1 >= channels ? 0 : static_cast<uint8_t>(shell.CurrentChannel + 1);
}

void PreviousOrder() {
  const uint8_t order = GetOrder();
  JumpToOrder(order > 0 ? order - 1 : 0);
}

void NextOrder() {
  const uint8_t order = GetOrder();
  if (order < GetOrderCount()) JumpToOrder(order + 1);
}

void ShowHelpPage() {
  if (shell_links.help_page == nullptr) {
    ShowNotice("The help page is not built yet.");
    return;
  }
  shell_links.help_page();
  StartShellMode();
}
