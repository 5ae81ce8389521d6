#pragma once
// Ctrl+F1: the screen as it is shown, to a new file in the current directory.
// The text screen (NORM) gives NORMnnn.RIP, its 8000 bytes of characters and
// attributes; a graphics screen gives <mode prefix>nnn.bmp, an 8-bit Windows
// bitmap whose two headers come from ORBANDEL.PAK items 11 to 14.
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t kTextScreenshotBytes = 8000;
constexpr uint32_t kBitmapHeaderBytes = 54;  // file header (14) and information header (40)
constexpr uint32_t kBitmapPaletteBytes = 1024;

// The prefix and extension by display mode.
struct ScreenshotKind {
  std::string_view prefix;
  std::string_view extension;
};
ScreenshotKind ScreenshotKindOf(uint8_t display_mode);

// The first name prefix + number (at least three digits) + "." + extension
// that no file has yet, counting from 0; "" when every number that still
// fits a DOS name (eight characters before the dot) is taken.
std::string ScreenshotName(std::string_view prefix, std::string_view extension);

// Writes the screenshot for DisplayMode and returns its name. On failure
// (no free name, no template, the file cannot be created or written whole,
// as on a full disk) no file is left behind, the bell sounds, a text screen
// shows a notice, and the result is "". The display is not redrawn.
std::string TakeScreenshot();
