/*
 * Brings the player up in a fixed order, applying a requested start directory after start-up so
 * that it replaces any earlier value.
 */
#include "shell/program.h"

#include "selector/module_selector.h"
#include "shell/selector_cycle.h"
#include "shell/startup.h"
#include "survey/survey_screen.h"

StartRequest start_request;

int OrbandelMain() {
  LinkUnits();
  StartUnits();
  RunMainSequence();
  if (!start_request.directory.empty()) SelectorStartDirectory = start_request.directory;
  ShowHeldSurveyScreen(kSurveyIntegrityCheck);
  RunSelectorCycle();
}
