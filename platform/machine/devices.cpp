/*
 * Builds the devices of one machine from its settings and defines the Machine accessors that reach
 * into the set. The destructor is defined here because devices.h only forward-declares the device
 * types, and unique_ptr needs them complete to delete them.
 */
#include "platform/machine/devices.h"

#include "platform/board/bios.h"
#include "platform/board/cmos.h"
#include "platform/board/dma.h"
#include "platform/board/ide.h"
#include "platform/board/pic.h"
#include "platform/board/pit.h"
#include "platform/dos/console_state.h"
#include "platform/dos/dos_services.h"
#include "platform/gf1/gf1.h"
#include "platform/input/keyboard_device.h"
#include "platform/input/mouse_driver.h"
#include "platform/machine/machine.h"
#include "platform/video/video_card.h"

namespace pc {

namespace {

// The host folder behind drive C:, whose disk the IDE controller describes.
std::string DriveCHostPath(const MachineSettings& settings) {
  const auto mapped = settings.drives.find('C');
  // An unmapped C:, or one mapped to an empty path, falls back to the host's root folder.
  return mapped != settings.drives.end() && !mapped->second.empty() ? mapped->second : "/";
}

}  // namespace

// Members are initialized in the order devices.h declares them, whatever the order here, so a
// reordering must start there. ide and gf1 stay null when their setting is off; check them before
// use.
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

// Dereferenced unchecked: devices_ must be set first.
InterruptControllers& Machine::pic() { return *devices_->pic; }

DmaControllers& Machine::dma() { return *devices_->dma; }

}  // namespace pc
