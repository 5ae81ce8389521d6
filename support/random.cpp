#include "support/random.h"

#include "platform/dos/dos.h"

namespace {
uint32_t random_seed = 0;
}  // namespace

void Randomize() {
  const DosTime time = DosGetTime();
  SetRandomSeed(uint32_t{time.hour} << 24 | uint32_t{time.minute} << 16 |
                uint32_t{time.second} << 8 | time.hundredths);
}

void SetRandomSeed(uint32_t seed) { random_seed = seed; }

uint32_t Random(uint32_t range) {
  random_seed = random_seed * 134775813u + 1u;
  // The high bits of the product are the well-mixed ones.
  return static_cast<uint32_t>((uint64_t{random_seed} * range) >> 32);
}
