/*
 * Copies the whole VGA palette between the DAC and an array; index 0 is written once, because the
 * DAC advances by itself after every three data accesses.
 */
#include "shell/vga_palette.h"

#include "platform/machine/ports.h"

namespace {

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;

}  // namespace

void ReadVgaPalette(VgaPalette& palette) {
  PortOut8(kDacReadIndexPort, 0);
  for (uint8_t& component : palette) component = PortIn8(kDacDataPort);
}

void WriteVgaPalette(const VgaPalette& palette) {
  PortOut8(kDacWriteIndexPort, 0);
  for (const uint8_t component : palette) PortOut8(kDacDataPort, component);
}
