// The piano screen: keyboards from ORBANDEL.PAK item 8 in a 64-step ramp,
// and the keys of the starting notes lit and taken back pixel by pixel.
#include "display/piano.h"

#include <algorithm>
#include <array>
#include <string>

#include "config/settings.h"
#include "display/graphics_mode.h"
#include "display/header_band.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/input/keyboard.h"
#include "platform/machine/host_events.h"
#include "shell/shell.h"

namespace {

constexpr uint8_t kPianoItem = 8;
constexpr uint8_t kBackground = 255;
constexpr uint8_t kPanelBackground = 63;
constexpr uint16_t kScreenBanks = 12;
constexpr int kKeyboardPitch = 70;
constexpr int kNameRight = 732;
constexpr int kMaxLitKeys = 32;

// Picture pixels 31..63 of a white key lit are moved 50 up, onto the
// entries 81..113; black keys sparkle in 177..186.
constexpr uint8_t kWhiteFirst = 31;
constexpr uint8_t kWhiteLast = 63;
constexpr uint8_t kWhiteShift = 50;
constexpr uint8_t kSparkleFirst = 177;
constexpr uint8_t kBlackLitFirst = 127;
constexpr uint8_t kBlackLitLast = 192;

struct LitKey {
  uint8_t index = 0;
  bool black = false;
};

struct Keyboard {
  std::array<LitKey, kMaxLitKeys> lit{};
  int lit_count = 0;
  bool cleared_this_frame = false;
};

struct State {
  int keyboards = 0;
  int keyboard_x = 0;
  uint8_t channels = 0;
  InstrumentList instruments;
  std::array<Keyboard, InstrumentList::kCapacity> lit_keyboards{};
  // The engine row last shown; -1 before the first frame.
  int last_row = -1;
};

State state;
TGrafDesktop desktop;

// The keyboard picture's brightness levels (0..255) become the ramp 0..63.
uint8_t PianoPixel(uint8_t pixel) { return static_cast<uint8_t>((pixel / 4) & 63); }

int KeyboardTop(int keyboard) { return kKeyboardPitch * keyboard + 30; }

// Calls change(x, y) for every point of a key's area on keyboard n.
template <typename Change>
void ForEachKeyPixel(int keyboard, LitKey key, Change&& change) {
  const int centre = state.keyboard_x + 15 * key.index;
  const int top = KeyboardTop(keyboard);
  const int x1 = key.black ? centre - 4 : centre - 14;
  const int x2 = key.black ? centre + 4 : centre + 1;
  const int y1 = key.black ? top + 2 : top + 1;
  const int y2 = key.black ? top + 28 : top + 54;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const auto px = static_cast<uint16_t>(x);
      const auto py = static_cast<uint16_t>(y);
      // A point off the screen reads meaninglessly and is never written.
      if (px >= XRes() || py >= YRes()) continue;
      const uint8_t pixel = GetPixel(px, py);
      const int changed = change(x, y, pixel);
      if (changed != pixel) PutPixel(px, py, static_cast<uint8_t>(changed));
    }
  }
}

void LightKey(int keyboard, LitKey key) {
  ForEachKeyPixel(keyboard, key, [&](int x, int y, uint8_t pixel) -> int {
    if (key.black) {
      if (pixel != 0) return pixel;
      const auto ux = static_cast<uint32_t>(x);
      const auto uy = static_cast<uint32_t>(y);
      return static_cast<int>(((ux ^ uy) * 60 + (ux & uy)) % 10 + kSparkleFirst);
    }
    return pixel >= kWhiteFirst && pixel <= kWhiteLast ? pixel + kWhiteShift : pixel;
  });
}

void TakeKeyBack(int keyboard, LitKey key) {
  ForEachKeyPixel(keyboard, key, [&](int, int, uint8_t pixel) -> int {
    if (key.black) return pixel >= kBlackLitFirst && pixel <= kBlackLitLast ? 0 : pixel;
    const bool lit = pixel >= kWhiteFirst + kWhiteShift && pixel <= kWhiteLast + kWhiteShift;
    return lit ? pixel - kWhiteShift : pixel;
  });
}

// The first note on a keyboard in a frame takes back what it showed before.
void ClearOnce(int keyboard) {
  Keyboard& board = state.lit_keyboards[static_cast<size_t>(keyboard - 1)];
  if (board.cleared_this_frame) return;
  board.cleared_this_frame = true;
  for (int i = 0; i < board.lit_count; ++i)
    TakeKeyBack(keyboard, board.lit[static_cast<size_t>(i)]);
  board.lit_count = 0;
}

void DrawInstrumentName(int keyboard, uint8_t instrument) {
  std::string name;
  GetInstrumentName(instrument, name);
  const int x = state.keyboard_x - 9 * static_cast<int>(name.size()) + kNameRight;
  DrawText(static_cast<int16_t>(x), static_cast<int16_t>(KeyboardTop(keyboard) + 57), name);
}

void ShowNote(const StartedNote& note) {
  int keyboard = state.instruments.Find(note.instrument);
  if (keyboard == 0) {
    keyboard = state.instruments.Append(note.instrument);
    if (keyboard == 0) return;  // a 33rd instrument has no keyboard
    DrawInstrumentName(keyboard, note.instrument);
  }
  if (shell.one_score) keyboard = 1;
  ClearOnce(keyboard);
  const LitKey key{PianoKeyIndex(note.octave, note.semitone), IsSharp(note.semitone)};
  LightKey(keyboard, key);
  Keyboard& board = state.lit_keyboards[static_cast<size_t>(keyboard - 1)];
  if (board.lit_count < kMaxLitKeys) board.lit[static_cast<size_t>(board.lit_count++)] = key;
}

void WritePianoPalette() {
  const std::array<int32_t, 3>& offsets = settings.piano_colour_offsets;
  const auto component = [](int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
  for (int i = 0; i < 256; ++i) {
    SetPaletteEntry(static_cast<uint8_t>(i), component(i + offsets[0]), component(i + offsets[1]),
                    component(i + offsets[2]));
  }
}

// Polls until the engine shows another row, a key waits or the window is
// being closed. The keyboard poll lets machine time pass.
void WaitForNewRow() {
  while (GetRow() == state.last_row) {
    if (KeyAvailable() || HostCloseRequested()) return;
  }
}

}  // namespace

int PianoKeyboardX() { return state.keyboard_x; }

int PianoKeyboardCount() { return state.keyboards; }

uint8_t PianoKeyIndex(uint8_t octave, uint8_t semitone) {
  return static_cast<uint8_t>(NoteStep(octave, semitone) - 6);
}

void PianoStartMode() {
  const uint16_t selector = LargeScreenSelector();
  state.keyboards = selector == kSelector1024x768 ? 9 : 7;
  desktop.Init(selector, true);
  state.keyboard_x = (XRes() - kPianoWidth) / 2;
  FillVideoMemory(kScreenBanks, kBackground);
  TShowGraphics pictures;
  for (int keyboard = 1; keyboard <= state.keyboards; ++keyboard) {
    UsePackItem(kPianoItem);
    pictures.ShowGfxMapped("PIANOK.GFX", static_cast<uint16_t>(state.keyboard_x),
                           static_cast<uint16_t>(KeyboardTop(keyboard)), true, PianoPixel);
    UseOwnFiles();
  }
  WritePianoPalette();
  state.channels = GetChannelCount();
  // The labels take the current colour, so they are black on the white page
  // whatever the screen before left.
  SetColor(0);
  DrawInfoPanel(kPanelBackground);
  SetColor(0);
  UpdateInfoPanel(true);
  state.instruments.Clear();
  state.lit_keyboards = {};
  state.last_row = -1;
}

void PianoUpdateMode() {
  WaitForNewRow();
  UpdateInfoPanel(false);
  for (Keyboard& board : state.lit_keyboards) board.cleared_this_frame = false;
  state.last_row = FirstRowAhead(state.channels) ? -1 : GetRow();
  for (uint8_t channel = 0; channel < state.channels; ++channel) {
    StartedNote note;
    if (ChannelStartsNote(channel, note)) ShowNote(note);
  }
}
