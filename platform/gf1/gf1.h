#pragma once
// The Gravis UltraSound of the virtual PC: a GF1 wavetable card at the
// configured base port (base + 0..0Fh and base + 100h..107h), with its DRAM,
// 32 voices, timers and DRAM DMA. Software programs its IRQ and DMA latches as
// on the real card. Its stereo output goes to the machine's AudioSink at the
// card's own rate, 617400 / active voices Hz, as the clock advances.
#include <cstdint>
#include <memory>

namespace pc {

class Machine;

namespace gf1 {
class Device;
}

class Gf1Card {
 public:
  // Needs the interrupt and DMA controllers of machine.
  explicit Gf1Card(Machine& machine);
  ~Gf1Card();
  Gf1Card(const Gf1Card&) = delete;
  Gf1Card& operator=(const Gf1Card&) = delete;

  uint16_t base_port() const;
  // The rate frames are output at now.
  double OutputRateHz() const;

 private:
  std::unique_ptr<gf1::Device> device_;
};

}  // namespace pc
