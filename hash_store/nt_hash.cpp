#include "hash_store/nt_hash.h"

void ComputeNtHash(const uint16_t *units, uint32_t count, Md4State &state, NtHash &hash) {
  Md4Start(state);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(units[i]),
                                    static_cast<unsigned char>(units[i] >> 8)};
    Md4Add(state, bytes, 2);
  }
  Md4Finish(state, hash);
  Md4Wipe(state);
}

void WipeNtHash(NtHash &hash) {
  volatile unsigned char *bytes = hash;
  for (uint32_t i = 0; i < kNtHashSize; ++i) bytes[i] = 0;
}
