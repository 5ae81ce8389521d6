// The mouse and the graphics cursor drawn from the timer tick.
#include "graphics/cursor.h"

#include <algorithm>

#include "graphics/desktop.h"
#include "platform/input/mouse.h"
#include "platform/machine/cpu.h"
#include "platform/video/video.h"

// Draws a 32x32 mouse cursor in software. ShowCursor hooks the timer vector; each tick then
// compares the driver's position with the last one drawn and, on a change, puts back the saved
// pixels, saves those at the new place and draws the image. The positions, image and saved pixels
// are shared between the main flow and the tick, so HideCursor unhooks before it touches the
// screen. MouseReset decides whether there is a mouse; without one ShowCursor does nothing.
bool MousePresent = false;
bool CursorVisible = false;

namespace {

constexpr uint8_t kTickVector = 0x1C;
constexpr int kCursorSize = 32;

struct Point {
  uint16_t x = 0;
  uint16_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Range {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Four zeros stand for "no range given", so ShowCursor replaces such a range with the whole
  // screen in driver units, 0..1280 by 0..960 at 640x480.
  bool IsUnset() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
};

CursorImage image{};
// The screen under the cursor, indexed by column * 32 + row.
std::array<uint8_t, kCursorSize * kCursorSize> saved{};
Point old_position;
Point new_position;
bool force_redraw = false;
Range range;
InterruptHandler previous_tick = nullptr;

Point DriverPosition() {
  return {static_cast<uint16_t>(MouseRawX() / 2), static_cast<uint16_t>(MouseRawY() / 2)};
}

// Off-screen points read as 0 and are never written back, as PutPixel drops them.
void SaveUnder(Point at) {
  for (int i = 0; i < kCursorSize; ++i) {
    for (int j = 0; j < kCursorSize; ++j) {
      saved[static_cast<size_t>(i * kCursorSize + j)] =
          GetPixel(static_cast<uint16_t>(at.x + i), static_cast<uint16_t>(at.y + j));
    }
  }
}

void RestoreUnder(Point at) {
  for (int i = 0; i < kCursorSize; ++i) {
    for (int j = 0; j < kCursorSize; ++j) {
      PutPixel(static_cast<uint16_t>(at.x + i), static_cast<uint16_t>(at.y + j),
               saved[static_cast<size_t>(i * kCursorSize + j)]);
    }
  }
}

void DrawImage(Point at) {
  for (int row = 0; row < kCursorSize; ++row) {
    for (int column = 0; column < kCursorSize; ++column) {
      // The image is stored bottom row first: screen row 0 reads from index 31 * 32 = 992, row 31
      // from index 0.
      const uint8_t pixel =
          image[static_cast<size_t>((kCursorSize - 1 - row) * kCursorSize + column)];
      if (pixel != 0)
        PutPixel(static_cast<uint16_t>(at.x + column), static_cast<uint16_t>(at.y + row), pixel);
    }
  }
}

// The main flow may have been stopped between mapping a bank and using it,
// so the bank it had mapped, and its BankCache, are put back afterwards.
void Redraw() {
  const uint16_t cache = BankCache;
  uint16_t window = 0;
  VbeGetWindow(0, window);
  // The old place is restored before the new one is saved, since the two squares may overlap and
  // saved would otherwise pick up cursor pixels.
  RestoreUnder(old_position);
  BankCache = kBankUnknown;
  SaveUnder(new_position);
  DrawImage(new_position);
  VbeSetWindow(0, window);
  BankCache = cache;
}

void CursorTick() {
  if (CursorVisible) {
    new_position = DriverPosition();
    if (!(new_position == old_position) || force_redraw) {
      Redraw();
      // Moved on only after Redraw, which still needs the old place.
      old_position = new_position;
      force_redraw = false;
    }
  }
  // Passed on at every tick, drawn or not, so the earlier handler keeps its timing.
  CallInterruptHandler(previous_tick);
}

}  // namespace

void MouseStart() {
  old_position = new_position = Point{};
  force_redraw = false;
  image.fill(0);
  range = Range{};
  CursorVisible = false;
  previous_tick = GetVector(kTickVector);
}

void MouseReset() {
  uint16_t buttons = 0;
  MousePresent = (MouseResetDriver(buttons) & 0xFF) != 0;
}

uint16_t MouseRawX() {
  if (!MousePresent) return 0;
  uint16_t buttons = 0, x = 0, y = 0;
  MouseGetState(buttons, x, y);
  return x;
}

uint16_t MouseRawY() {
  if (!MousePresent) return 0;
  uint16_t buttons = 0, x = 0, y = 0;
  MouseGetState(buttons, x, y);
  return y;
}

uint16_t MouseX() { return MousePresent ? static_cast<uint16_t>(MouseRawX() / 2 + 10) : 0; }

uint16_t MouseY() { return MousePresent ? static_cast<uint16_t>(MouseRawY() / 2) : 0; }

bool MouseLeftDown() {
  if (!MousePresent) return false;
  uint16_t buttons = 0, x = 0, y = 0;
  MouseGetState(buttons, x, y);
  return (buttons & 1) != 0;
}

void SetMouseRatio(uint16_t horizontal, uint16_t vertical) {
  if (MousePresent) MouseSetMickeyRatio(horizontal, vertical);
}

void SetMouseRange(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (!MousePresent) return;
  range = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  MouseSetHorizontalRange(range.x1, range.x2);
  MouseSetVerticalRange(range.y1, range.y2);
}

void ShowCursor() {
  if (!MousePresent || CursorVisible) return;
  old_position = Point{};
  new_position = DriverPosition();
  BankCache = kBankUnknown;
  // Saves the corner at (0, 0) unchanged, so that the first tick's restore writes back what is
  // already there.
  SaveUnder(old_position);
  MouseShowCursor();
  if (range.IsUnset()) {
    range = {0, 0, static_cast<uint16_t>(2 * XRes()), static_cast<uint16_t>(2 * YRes())};
  }
  SetMouseRange(range.x1, range.y1, range.x2, range.y2);
  CursorVisible = true;
  // Without this a mouse standing at (0, 0) would equal old_position and the first tick would draw
  // nothing.
  force_redraw = true;
  previous_tick = GetVector(kTickVector);
  // Hooked last: a tick may come at once and needs the saved pixels and previous_tick ready.
  SetVector(kTickVector, CursorTick);
}

void HideCursor() {
  if (!CursorVisible) return;
  SetVector(kTickVector, previous_tick);
  RestoreUnder(old_position);
  CursorVisible = false;
}

// The cursor is taken down while the image changes, so no tick draws a half-copied one. With a
// mouse present it ends up shown, even if it was hidden before.
void SetCursorImage(const CursorImage& new_image) {
  const CursorImage copy = new_image;
  HideCursor();
  image = copy;
  ShowCursor();
}
