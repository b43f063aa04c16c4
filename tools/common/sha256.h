// SHA-256 (FIPS 180-4) of a stream of bytes, platform-free: the digest that tells whether the word
// lists of two machines hold the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  // Adds length bytes; any number of calls, of any lengths, gives the digest of their sequence.
  void Update(const void *bytes, size_t length);
  // The digest of everything added. The object then starts afresh.
  Digest Finish();

 private:
  void Compress(const uint8_t *block);
  uint32_t state_[8];
  uint8_t block_[64];
  size_t used_;        // bytes in block_
  uint64_t length_;    // bytes added in all
};

// The digest in lower-case hexadecimal, 64 characters.
std::string HexDigest(const Sha256::Digest &digest);

// The digest of one buffer, in hexadecimal.
std::string Sha256Hex(const void *bytes, size_t length);
