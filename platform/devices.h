#pragma once
// Every device of the virtual PC beside the processor, memory and clock, built
// in dependency order when the machine starts and torn down in reverse.
#include <memory>

namespace pc {

class Machine;
class InterruptControllers;
class DmaControllers;
class VideoCard;
class Gf1Card;

struct DeviceSet {
  explicit DeviceSet(Machine& machine);
  ~DeviceSet();
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;

  std::unique_ptr<InterruptControllers> pic;
  std::unique_ptr<DmaControllers> dma;
  std::unique_ptr<VideoCard> video;
  std::unique_ptr<Gf1Card> gf1;  // only when settings.card_installed
};

}  // namespace pc
