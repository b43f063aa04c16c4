#include "hash_store/md4.h"

namespace {

inline uint32_t Rotate(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadLittle(const unsigned char *at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// One 64-byte block into the state's words; the message words are decoded on the fly, so no
// second copy of the block is made.
void Compress(uint32_t (&words)[4], const unsigned char *block) {
  uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
#define LEXSIEVE_X(k) LoadLittle(block + 4 * (k))
#define LEXSIEVE_F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define LEXSIEVE_G(x, y, z) (((x) & (y)) | ((x) & (z)) | ((y) & (z)))
#define LEXSIEVE_H(x, y, z) ((x) ^ (y) ^ (z))
#define LEXSIEVE_R1(a, b, c, d, k, s) a = Rotate(a + LEXSIEVE_F(b, c, d) + LEXSIEVE_X(k), s)
#define LEXSIEVE_R2(a, b, c, d, k, s) \
  a = Rotate(a + LEXSIEVE_G(b, c, d) + LEXSIEVE_X(k) + 0x5A827999u, s)
#define LEXSIEVE_R3(a, b, c, d, k, s) \
  a = Rotate(a + LEXSIEVE_H(b, c, d) + LEXSIEVE_X(k) + 0x6ED9EBA1u, s)
  for (int k = 0; k < 16; k += 4) {
    LEXSIEVE_R1(a, b, c, d, k, 3);
    LEXSIEVE_R1(d, a, b, c, k + 1, 7);
    LEXSIEVE_R1(c, d, a, b, k + 2, 11);
    LEXSIEVE_R1(b, c, d, a, k + 3, 19);
  }
  for (int k = 0; k < 4; ++k) {
    LEXSIEVE_R2(a, b, c, d, k, 3);
    LEXSIEVE_R2(d, a, b, c, k + 4, 5);
    LEXSIEVE_R2(c, d, a, b, k + 8, 9);
    LEXSIEVE_R2(b, c, d, a, k + 12, 13);
  }
  static const int kThirdOrder[4] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) {
    const int k = kThirdOrder[i];
    LEXSIEVE_R3(a, b, c, d, k, 3);
    LEXSIEVE_R3(d, a, b, c, k + 8, 9);
    LEXSIEVE_R3(c, d, a, b, k + 4, 11);
    LEXSIEVE_R3(b, c, d, a, k + 12, 15);
  }
#undef LEXSIEVE_X
#undef LEXSIEVE_F
#undef LEXSIEVE_G
#undef LEXSIEVE_H
#undef LEXSIEVE_R1
#undef LEXSIEVE_R2
#undef LEXSIEVE_R3
  words[0] += a;
  words[1] += b;
  words[2] += c;
  words[3] += d;
}

}  // namespace

void Md4Start(Md4State &state) {
  state.words[0] = 0x67452301u;
  state.words[1] = 0xEFCDAB89u;
  state.words[2] = 0x98BADCFEu;
  state.words[3] = 0x10325476u;
  state.length = 0;
}

void Md4Add(Md4State &state, const unsigned char *bytes, uint32_t size) {
  uint32_t filled = uint32_t(state.length % 64);
  state.length += size;
  for (uint32_t i = 0; i < size; ++i) {
    state.block[filled++] = bytes[i];
    if (filled == 64) {
      Compress(state.words, state.block);
      filled = 0;
    }
  }
}

void Md4Finish(Md4State &state, unsigned char (&digest)[kMd4DigestSize]) {
  const uint64_t bits = state.length * 8;
  static const unsigned char kPad = 0x80;
  static const unsigned char kZero = 0;
  Md4Add(state, &kPad, 1);
  while (state.length % 64 != 56) Md4Add(state, &kZero, 1);
  unsigned char count[8];
  for (int i = 0; i < 8; ++i) count[i] = static_cast<unsigned char>(bits >> (8 * i));
  Md4Add(state, count, 8);
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 4; ++i)
      digest[4 * w + i] = static_cast<unsigned char>(state.words[w] >> (8 * i));
  }
}

void Md4Wipe(Md4State &state) {
  volatile unsigned char *bytes = reinterpret_cast<volatile unsigned char *>(&state);
  for (uint32_t i = 0; i < sizeof state; ++i) bytes[i] = 0;
}
