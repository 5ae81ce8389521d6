// ORBANDEL.PAN through the start-up's load, then a save and a second load,
// which must give back what was saved: a file the load refused is replaced
// by the shell's own separation and the engine's volume.
#include "engine/engine.h"
#include "fuzz/fuzz_machine.h"
#include "shell/pan_file.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("ORBANDEL.PAN", {data, size});
  fuzz::FuzzMachine machine;
  shell = ShellState{};
  fuzz::RunProgram([] {
    LoadPanSettings();
    const int8_t separation = shell.stereo_separation;
    const uint8_t volume = GetGlobalVolume();
    SavePanSettings();
    shell.stereo_separation = 0;
    shell.remembered_volume = 0;
    LoadPanSettings();
    if (shell.stereo_separation != separation || shell.remembered_volume != volume)
      fuzz::Finding("ORBANDEL.PAN does not load back what was saved");
  });
  return 0;
}
