/*
 * Names a store's mode, sets it in a header held in memory, and patches the changed header bytes
 * into chunks of a store as they are read.
 */
#include "hash_store/store_mode.h"

const char *StoreModeName(uint32_t mode) {
  switch (mode) {
    case kStoreModeEnforce: return "enforce";
    case kStoreModeAudit: return "audit only";
  }
  return "an unknown mode";
}

void SetStoreMode(unsigned char *fields, uint32_t mode) {
  for (int i = 0; i < 4; ++i) fields[kFieldMode + i] = static_cast<unsigned char>(mode >> (8 * i));
  // The checksum covers bytes [0, 212), the mode among them, so the mode must be written first.
  const uint32_t checksum = StoreHeaderChecksum(fields);
  for (int i = 0; i < 4; ++i) {
    fields[kFieldHeaderChecksum + i] = static_cast<unsigned char>(checksum >> (8 * i));
  }
}

void OverlayStoreMode(const unsigned char *placed, uint64_t offset, unsigned char *bytes,
                      size_t count) {
  // The mode and the checksum lie side by side, [208, 216).
  for (uint64_t at = kFieldMode; at < kStoreHeaderFieldsSize; ++at) {
    // The first test keeps the unsigned difference from wrapping. A chunk at offset 210 gets
    // placed[210] to placed[215] as its first six bytes.
    if (at >= offset && at - offset < count) bytes[at - offset] = placed[at];
  }
}
