// range_folder COUNT FOLDER: COUNT random NT hashes in the corpus's range layout, as the corpus's
// downloader writes it in its folder mode: 2^20 files 00000.txt to FFFFF.txt, each line the
// other 27 hex digits of a hash, a colon and its count, upper case, CR LF, in ascending order.
// The counts follow a power law with exponent 1.3, most hashes seen once or twice and a few
// millions of times (a count of at least k for a share of 1/k^1.3 of the hashes), so that the
// builds with a minimum count show what it does to a store's size. Fixed seed: the same folder
// every time.
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "split_mix.h"

namespace {

uint64_t g_state = 0x13198A2E03707344ull;

uint64_t Next() { return SplitMix(g_state); }

// 1 / u^(1/1.3) for u uniform in (0, 1], whole.
uint64_t Count() {
  const double u = (double(Next() >> 11) + 1) / 9007199254740992.0;
  const double count = floor(pow(u, -1 / 1.3));
  return count > 1e12 ? uint64_t(1e12) : uint64_t(count);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: range_folder COUNT FOLDER\n");
    return 2;
  }
  const unsigned long long count = strtoull(argv[1], nullptr, 10);
  const std::string folder = argv[2];
  const uint32_t files = 1u << 20;
  static const char kHex[] = "0123456789ABCDEF";
  std::vector<std::pair<uint64_t, uint64_t>> suffixes;  // the 108 bits after the range's 20
  std::string text;
  for (uint32_t range = 0; range < files; ++range) {
    const size_t here = size_t((range + 1) * count / files - range * count / files);
    suffixes.clear();
    for (size_t i = 0; i < here; ++i) suffixes.push_back({Next() >> 20, Next()});
    std::sort(suffixes.begin(), suffixes.end());
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
    text.clear();
    for (const auto &suffix : suffixes) {
      char line[64];
      // 44 bits (11 digits) from the first number, 64 (16 digits) from the second.
      for (int i = 0; i < 11; ++i) line[i] = kHex[(suffix.first >> (4 * (10 - i))) & 15];
      for (int i = 0; i < 16; ++i) line[11 + i] = kHex[(suffix.second >> (4 * (15 - i))) & 15];
      const int tail = snprintf(line + 27, sizeof line - 27, ":%llu\r\n",
                                static_cast<unsigned long long>(Count()));
      text.append(line, size_t(27 + tail));
    }
    char name[16];
    snprintf(name, sizeof name, "/%05X.txt", range);
    const std::string path = folder + name;
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || write(file, text.data(), text.size()) != ssize_t(text.size()) ||
        close(file) != 0) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
