#include "shell/hooks.h"

#include "engine/engine.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/xmsmem.h"

void StopEngineForFatalError() {
  StopPlaying();
  shell.ModulePlaying = false;
}

void UnloadModuleForMemoryShortage() {
  if (shell.ModulePlaying) TogglePause();
  UnloadModule();
  shell.ModulePlaying = false;
}

void InstallShellHooks() {
  SetFatalErrorHook(StopEngineForFatalError);
  SetMemoryShortageHook(UnloadModuleForMemoryShortage);
}
