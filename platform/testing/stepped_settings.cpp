/*
 * Overrides four settings in its by-value copy, so the caller's own settings stay untouched.
 */
#include "platform/testing/stepped_settings.h"

namespace pc {

MachineSettings SteppedSettings(MachineSettings base) {
  base.front_end = FrontEnd::kHeadless;
  base.stepped_clock = true;
  base.audio_enabled = false;
  base.wav_capture_path.clear();
  return base;
}

}  // namespace pc
