#pragma once
// The pictures of the contact sheet: each draws one screen on the running
// machine through the program's own readers, as the screen that uses the
// item draws it.
#include <functional>
#include <string>
#include <vector>

namespace contact_sheet {

struct Sheet {
  std::string file;                // PNG name in the output folder
  std::vector<std::string> packs;  // the packs it reads
  std::string what;                // one line for the listing
  std::function<void()> draw;
};

std::vector<Sheet> Sheets();

}  // namespace contact_sheet
