// MD4, for the NT hash: free of any platform call, so that the tools and the native tests use the
// very code the module runs. No heap; the caller owns the state and wipes it.
#pragma once

#include <stdint.h>

const uint32_t kMd4DigestSize = 16;

struct Md4State {
  uint32_t words[4];
  uint64_t length;          // bytes added so far
  unsigned char block[64];  // bytes of the block not yet compressed
};

void Md4Start(Md4State &state);
void Md4Add(Md4State &state, const unsigned char *bytes, uint32_t size);
// Pads and writes the digest; the state then holds only padding and the digest's words.
void Md4Finish(Md4State &state, unsigned char (&digest)[kMd4DigestSize]);

// Zero-fills with volatile stores, so the compiler cannot drop the wipe as a dead store.
void Md4Wipe(Md4State &state);
