// hash_corpus COUNT FILE: COUNT random NT hashes in the corpus's published form, "HASH:COUNT"
// with upper-case hex and CR LF, in no order, as the build benchmark's input. Fixed seed: the
// same file every time.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "split_mix.h"

namespace {

uint64_t g_state = 0x243F6A8885A308D3ull;

uint64_t Next() { return SplitMix(g_state); }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: hash_corpus COUNT FILE\n");
    return 2;
  }
  const unsigned long long count = strtoull(argv[1], nullptr, 10);
  FILE *file = fopen(argv[2], "wb");
  if (file == nullptr) {
    perror(argv[2]);
    return 1;
  }
  static const char kHex[] = "0123456789ABCDEF";
  static char buffer[1 << 20];
  size_t used = 0;
  for (unsigned long long i = 0; i < count; ++i) {
    if (used + 64 > sizeof buffer) {
      fwrite(buffer, 1, used, file);
      used = 0;
    }
    for (int half = 0; half < 2; ++half) {
      const uint64_t bits = Next();
      for (int digit = 15; digit >= 0; --digit) buffer[used++] = kHex[(bits >> (4 * digit)) & 15];
    }
    // Counts of up to nine digits: lines of 44 bytes, as the published text averages.
    used += size_t(snprintf(buffer + used, 24, ":%llu\r\n",
                            (unsigned long long)(1 + Next() % 1000000000)));
  }
  fwrite(buffer, 1, used, file);
  return fclose(file) == 0 ? 0 : 1;
}
