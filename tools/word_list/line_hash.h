// The hash of a line's bytes, which the scan takes and the duplicate index files lines by.
#pragma once

#include <stdint.h>

const uint64_t kFnvOffset = 14695981039346656037ull;
const uint64_t kFnvPrime = 1099511628211ull;

inline uint64_t HashByte(uint64_t hash, unsigned char byte) { return (hash ^ byte) * kFnvPrime; }

// Folds the length in, so that lines of different lengths rarely share a hash.
inline uint64_t FinishHash(uint64_t hash, uint64_t length) {
  hash ^= length + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}
