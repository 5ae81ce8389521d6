// The deck screen: the button picture with its lettering, the title lines
// redrawn when the module changes, and the buttons' actions and press look.
#include "display/deck.h"

#include <algorithm>
#include <array>

#include "config/settings.h"
#include "display/module_facts.h"
#include "engine/engine.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/machine/host_events.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/format.h"

namespace {

constexpr uint8_t kDeckItem = 17;
constexpr uint8_t kCursorItem = 8;
constexpr int kDeckWidth = 280;
constexpr size_t kShownLength = 30;
constexpr int kTitleTop = 140;
constexpr int kTitleBottom = 240;
constexpr int kSummaryY = 180;
// A pressed button is its picture moved 30 palette entries down.
constexpr int kPressShift = 30;
constexpr uint16_t kMouseRatio = 5;
constexpr uint8_t kAutomaticAmplification = 0xFF;

// Keys the module buttons post, as the shell takes them.
constexpr uint8_t kExtendedKey = 0;
constexpr uint8_t kAltEnterScanCode = 28;
constexpr uint8_t kCtrlEnter = 10;

constexpr std::array<const char*, 3> kMenuLines = {
    "(N) Pattern Tracking (S) Musical Score (P) Piano (E) Oscilloscope",
    "(L) Disappearing Lines (B) Graphic Bars (G) 3D Bars (V) Volume Curve",
    "(C) Frequency Curve (H) Highline (D) Deck",
};

struct State {
  int deck_x = 0;
  int deck_y = 0;
  std::string shown_author;
  std::string shown_title;
};

State state;
TGrafDesktop desktop;

bool OnButton(int button, int x, int y) {
  const int left = state.deck_x + kDeckButtonPitch * button;
  return x >= left && x <= left + kDeckButtonPitch && y >= state.deck_y &&
         y <= state.deck_y + kDeckButtonHeight;
}

// Moves every pixel of the button's area by shift palette entries (within
// 0..255), with the cursor off the screen meanwhile.
void ShadeButton(int button, int shift) {
  HideCursor();
  const int left = state.deck_x + kDeckButtonPitch * button;
  for (int y = state.deck_y; y <= state.deck_y + kDeckButtonHeight; ++y) {
    for (int x = left; x <= left + kDeckButtonPitch; ++x) {
      const auto px = static_cast<uint16_t>(x);
      const auto py = static_cast<uint16_t>(y);
      PutPixel(px, py, static_cast<uint8_t>(std::clamp(GetPixel(px, py) + shift, 0, 255)));
    }
  }
  ShowCursor();
}

void PostKey(uint8_t key, uint8_t scan_code) {
  shell.DeckKeepScreen = true;
  shell.InjectedKey = key;
  shell.InjectedScanCode = scan_code;
}

void ButtonAction(int button) {
  const uint8_t order = GetOrder();
  switch (button) {
    case 0: PostKey(kExtendedKey, kAltEnterScanCode); break;
    case 1: JumpToOrder(order == 0 ? 0 : order - 1); break;
    case 2: StopPlaying(); break;
    case 3: TogglePause(); break;
    case 4:
      StartPlaying(kAutomaticAmplification, shell.stereo_separation, settings.gus_timer ? 1 : 0);
      break;
    case 5:
      if (order < GetOrderCount()) JumpToOrder(static_cast<uint16_t>(order + 1));
      break;
    default: PostKey(kCtrlEnter, kNoInjectedKey); break;
  }
}

// The action is taken when the button goes down; the button then looks
// pressed while the pointer stays on it and the mouse button is held.
void PressButton(int button) {
  ButtonAction(button);
  ShadeButton(button, -kPressShift);
  bool pressed = true;
  while (MouseLeftDown() && !HostCloseRequested()) {
    WaitRetrace();
    const bool on_button = OnButton(button, MouseX(), MouseY());
    if (on_button != pressed) {
      ShadeButton(button, on_button ? -kPressShift : kPressShift);
      pressed = on_button;
    }
  }
  if (pressed) ShadeButton(button, kPressShift);
  ShowCursor();
}

void DrawTitleLines(const std::string& author, const std::string& title) {
  HideCursor();
  SetColor(0);
  for (int y = kTitleTop; y <= kTitleBottom; ++y) HLine(0, static_cast<int16_t>(y), XRes());
  DrawStyleTextCentred(kTitleTop, author.empty() ? title : author + ": " + title);
  DrawStyleTextCentred(kSummaryY,
                       DeckSummary(GetOrderCount(), GetPatternCount(), ModulePlayingTime()));
  ShowCursor();
  state.shown_author = author;
  state.shown_title = title;
}

void ShowDeckCursor() {
  CursorImage image{};
  if (!ReadPackBytes(DesignPack, kCursorItem, 0, image)) {
    FatalError("Deck.StartMode: Cursor item 8 of " + DesignPack.PackName +
               " is shorter than 1024 bytes!");
  }
  // The picture's 146 is its transparent colour, shown as the cursor's 0.
  for (uint8_t& pixel : image) {
    if (pixel == 255) pixel = 250;
    if (pixel == 146) pixel = 0;
  }
  SetCursorImage(image);
  SetMouseRatio(kMouseRatio, kMouseRatio);
  ShowCursor();
}

}  // namespace

int DeckX() { return state.deck_x; }

int DeckY() { return state.deck_y; }

std::string DeckAuthor(std::string_view author) {
  const size_t slash = author.find('/');
  if (slash != std::string_view::npos) author = author.substr(0, slash);
  return std::string(author.substr(0, kShownLength));
}

std::string DeckSummary(int orders, int patterns, int32_t length_seconds) {
  return Decimal(orders) + " order" + (orders == 1 ? "" : "s") + ", " + Decimal(patterns) +
         " pattern" + (patterns == 1 ? "" : "s") + ", " + Decimal(orders * 64) + " rows (" +
         Duration(length_seconds) + ")";
}

void DeckStartMode() {
  state.shown_author.clear();
  state.shown_title.clear();
  desktop.Init(kSelector800x600, true);
  state.deck_x = static_cast<uint16_t>(XRes() - kDeckWidth) / 2;
  state.deck_y = static_cast<uint16_t>(YRes() - kDeckButtonHeight) / 2;
  TShowGraphics pictures;
  UsePackItem(kDeckItem);
  pictures.ShowGfx("12.GFX", static_cast<uint16_t>(state.deck_x),
                   static_cast<uint16_t>(state.deck_y), true);
  UseOwnFiles();
  OpenStylePack("oldstyle", 1.0);
  DrawStyleTextCentred(10, "Brightfold Sound Lab");
  DrawStyleTextCentred(50, "Orbandel Player");
  for (size_t line = 0; line < kMenuLines.size(); ++line) {
    const int y = state.deck_y + 40 * static_cast<int>(line + 3) + 81;
    DrawStyleText(10, static_cast<uint16_t>(y), kMenuLines[line]);
  }
  ShowDeckCursor();
}

void DeckUpdateMode() {
  // The flag lives for the one pass whose posted key starts a module; when
  // that key started nothing, the next module start draws the deck anew.
  shell.DeckKeepScreen = false;
  WaitRetrace();
  DeckFrame();
}

void DeckFrame() {
  const std::string author = DeckAuthor(ModuleAuthor());
  std::string title;
  GetSongName(title);
  title = title.substr(0, kShownLength);
  if (author != state.shown_author || title != state.shown_title) DrawTitleLines(author, title);
  if (!MouseLeftDown()) return;
  const int x = MouseX();
  const int y = MouseY();
  for (int button = 0; button < kDeckButtons; ++button) {
    if (OnButton(button, x, y)) {
      // Neighbouring buttons share their edge column; a click there presses one.
      PressButton(button);
      break;
    }
  }
}

void DeckLeaveMode() { HideCursor(); }
