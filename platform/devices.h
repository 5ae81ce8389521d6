#pragma once
// Every device of the virtual PC beside the processor, memory and clock, built
// in dependency order when the machine starts and torn down in reverse.
#include <memory>

namespace pc {

class Machine;
class InterruptControllers;
class DmaControllers;
class VideoCard;

struct DeviceSet {
  explicit DeviceSet(Machine& machine);
  ~DeviceSet();
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;

  std::unique_ptr<InterruptControllers> pic;
  std::unique_ptr<DmaControllers> dma;
  std::unique_ptr<VideoCard> video;
};

}  // namespace pc
