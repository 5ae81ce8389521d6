// ORBANDEL.INI through LoadSettings (all fourteen items and their value
// lists), then every item once more through TCfg on its own, so that the
// items after one the settings refuse are read too.
#include <array>
#include <string>

#include "config/cfg.h"
#include "config/settings.h"
#include "fuzz/fuzz_machine.h"
#include "shell/cmdline.h"

namespace {

constexpr std::array<const char*, 16> kItems = {"messagebackground",
                                                "loop",
                                                "barsmode",
                                                "sort",
                                                "header",
                                                "load",
                                                "irq",
                                                "staff",
                                                "insthighlight",
                                                "default",
                                                "hddcheck",
                                                "pianocolors",
                                                "fscolor",
                                                "plasma",
                                                "l",
                                                "pianocolorsandmore"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("ORBANDEL.INI", {data, size});
  fuzz::FuzzMachine machine;
  FillCommandWords({});
  fuzz::RunProgram([] {
    settings = Settings{};
    LoadSettings();
  });
  for (const char* item : kItems) {
    fuzz::RunProgram([item] {
      TCfg cfg("ORBANDEL.INI", false);
      const std::string value = cfg.GetItem(item);
      std::array<int32_t, 3> offsets{};
      ParsePianoColours(value, offsets);
    });
  }
  return 0;
}
