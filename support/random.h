#pragma once
// The run-time library's pseudo-random generator: a 32-bit linear
// congruential generator, seeded from the clock.
#include <cstdint>

// Seeds the generator from the DOS time of day.
void Randomize();
void SetRandomSeed(uint32_t seed);
// A uniform integer 0..range-1 (0 when range is 0).
uint32_t Random(uint32_t range);
