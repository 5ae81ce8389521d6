#include "platform/devices.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dma.h"
#include "platform/dos_services.h"
#include "platform/gf1.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/video_card.h"

namespace pc {

namespace {

// The host folder behind drive C:, whose disk the IDE controller describes.
std::string DriveCHostPath(const MachineSettings& settings) {
  const auto mapped = settings.drives.find('C');
  return mapped != settings.drives.end() && !mapped->second.empty() ? mapped->second : "/";
}

}  // namespace

DeviceSet::DeviceSet(Machine& machine)
    : pic(std::make_unique<InterruptControllers>(machine)),
      dma(std::make_unique<DmaControllers>(machine)),
      pit(std::make_unique<IntervalTimer>(machine)),
      bios(std::make_unique<Bios>(machine)),
      cmos(std::make_unique<CmosRam>(machine)),
      ide(machine.settings().ide_disk_installed
              ? std::make_unique<IdeController>(
                    machine, HostDiskIdentity(DriveCHostPath(machine.settings())))
              : nullptr),
      keyboard(std::make_unique<KeyboardDevice>(machine)),
      video(std::make_unique<VideoCard>(machine)),
      mouse(std::make_unique<MouseDriver>(machine)),
      console(std::make_unique<ConsoleState>()),
      gf1(machine.settings().card_installed ? std::make_unique<Gf1Card>(machine) : nullptr),
      dos(std::make_unique<DosServices>(machine.settings())) {}

// Members go in reverse order of construction.
DeviceSet::~DeviceSet() = default;

InterruptControllers& Machine::pic() { return *devices_->pic; }

DmaControllers& Machine::dma() { return *devices_->dma; }

}  // namespace pc
