#pragma once
// Windows as the host of the program: its version and name, the title of
// the window the program runs in, and long file names.
#include <cstdint>
#include <string>
#include <string_view>

enum class WindowsKind : uint8_t { kNone = 0, kWindows3 = 1, kWindows95 = 2, kLater = 3 };

struct WindowsInfo {
  uint16_t version = 0;  // major in the high byte, minor in the low; 0: not running
  bool running = false;
  WindowsKind kind = WindowsKind::kNone;
  std::string name;  // "Windows 3.11", "Windows 95", ...; empty when not running
};

// Interrupt 2Fh AX=160Ah: the version Windows reports (0 when nothing answers).
uint16_t WindowsVersion();
// The same, counted only when the call also leaves AX = 0 (the processor
// detection's own copy).
uint16_t WindowsVersionStrict();
// What a version word means.
WindowsInfo WindowsFromVersion(uint16_t version);

// Start-up: detects Windows once; Windows() answers from then on.
void DetectWindows();
const WindowsInfo& Windows();

// Sets the title of the window that hosts the program through the
// multiplex title call (the text cut to 128 characters, of which the call
// takes 127). The virtual PC shows it as its own window or terminal title.
void SetHostTitle(std::string_view title);

// The long name of a file (without its directory) from its short path, or
// empty where long names are not supported.
std::string LongName(std::string_view short_path);
