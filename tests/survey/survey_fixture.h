#pragma once
// The virtual PC the survey looks at: headless and stepped, with the
// processor, Windows and disks a test asks for.
#include "platform/machine/cpu_model.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"

namespace survey_test {

inline pc::MachineSettings SurveyMachine(const char* cpu = "pentium,100") {
  pc::MachineSettings settings = pc::SteppedSettings();
  pc::ParseCpuSetting(cpu, settings.cpu);
  settings.environment = {{"ULTRASND", "220,1,1,11,5"}, {"INTERWAVE", ""}, {"ULTRA16", ""}};
  return settings;
}

}  // namespace survey_test
