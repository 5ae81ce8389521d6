#include "shell/program.h"

#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/host_events.h"
#include "selector/module_selector.h"
#include "shell/selector_cycle.h"
#include "shell/startup.h"
#include "survey/survey_screen.h"

StartRequest start_request;

namespace {

// The packs' integrity check takes no time on this machine, so the survey
// screen is held for as long as the check took on the PC it was made for; a
// key (left waiting for the selector) or a closed window ends the hold early.
constexpr pc::MachineTime kSurveyHold = 3 * pc::kNanosecondsPerSecond / 2;

void HoldSurveyScreen(pc::MachineTime shown_at) {
  while (MachineNow() < shown_at + kSurveyHold && !KeyAvailable() && !HostCloseRequested()) {
    WaitIdle();
  }
}

}  // namespace

int OrbandelMain() {
  LinkUnits();
  StartUnits();
  RunMainSequence();
  if (!start_request.directory.empty()) SelectorStartDirectory = start_request.directory;
  const pc::MachineTime survey_shown = MachineNow();
  ShowSurveyScreen(kSurveyIntegrityCheck);
  HoldSurveyScreen(survey_shown);
  RunSelectorCycle();
}
