// The NT hash of a password: MD4 of its UTF-16LE code units, exactly as given (no conversion, no
// normalisation; an unpaired surrogate is hashed as the unit it is).
#pragma once

#include <stdint.h>

#include "hash_store/md4.h"

const uint32_t kNtHashSize = kMd4DigestSize;

typedef unsigned char NtHash[kNtHashSize];

// Hashes count units from units; state is the caller's, so that the caller can wipe it on every
// path, a fault inside this call included. The state is wiped here when the hash is done.
void ComputeNtHash(const uint16_t *units, uint32_t count, Md4State &state, NtHash &hash);

// Zero-fills with volatile stores.
void WipeNtHash(NtHash &hash);
