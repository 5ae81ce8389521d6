#pragma once
// Every device of the virtual PC beside the processor, memory and clock, built
// in dependency order when the machine starts and torn down in reverse.
// A new device: a member here and one line in the constructor (devices.cpp),
// after the devices it uses.
#include <memory>

namespace pc {

class Machine;
class InterruptControllers;
class DmaControllers;
class IntervalTimer;
class Bios;
class CmosRam;
class IdeController;
class KeyboardDevice;
class MouseDriver;
class VideoCard;
class Gf1Card;
struct ConsoleState;
class DosServices;

class DeviceSet {
 public:
  explicit DeviceSet(Machine& machine);
  ~DeviceSet();
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;

  std::unique_ptr<InterruptControllers> pic;
  std::unique_ptr<DmaControllers> dma;
  std::unique_ptr<IntervalTimer> pit;
  std::unique_ptr<Bios> bios;
  std::unique_ptr<CmosRam> cmos;
  std::unique_ptr<IdeController> ide;  // only when settings.ide_disk_installed
  std::unique_ptr<KeyboardDevice> keyboard;
  std::unique_ptr<VideoCard> video;
  std::unique_ptr<MouseDriver> mouse;
  std::unique_ptr<ConsoleState> console;
  std::unique_ptr<Gf1Card> gf1;      // only when settings.card_installed
  std::unique_ptr<DosServices> dos;  // DOS, XMS driver and their state
};

}  // namespace pc
