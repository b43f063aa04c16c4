// One entry of the store: an NT hash, 16 bytes, ordered as unsigned byte strings.
#pragma once

#include <stdint.h>
#include <string.h>

struct HashEntry {
  unsigned char bytes[16];

  // The first and the last 8 bytes as big-endian numbers: their order is the bytes' order.
  uint64_t High() const { return Load(bytes); }
  uint64_t Low() const { return Load(bytes + 8); }

  bool operator<(const HashEntry &other) const {
    const uint64_t high = High(), other_high = other.High();
    return high != other_high ? high < other_high : Low() < other.Low();
  }
  bool operator==(const HashEntry &other) const {
    return memcmp(bytes, other.bytes, sizeof bytes) == 0;
  }
  bool operator!=(const HashEntry &other) const { return !(*this == other); }

 private:
  static uint64_t Load(const unsigned char *at) {
    uint64_t value;
    memcpy(&value, at, sizeof value);
    return __builtin_bswap64(value);
  }
};
static_assert(sizeof(HashEntry) == 16, "entries are packed 16 bytes");
