// splitmix64: the benchmarks' generator of random hashes and counts. A fixed start gives the same
// inputs every run, so that runs of different builds are compared on the same data.
#pragma once

#include <stdint.h>

inline uint64_t SplitMix(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
