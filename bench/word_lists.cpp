// Writes the benchmark's word lists into a folder, the same bytes on every run:
//   words-<n>        n random passwords of 6 to 14 letters and digits, LF line ends, for n from
//                    1 000 to 10 000 000 by tens (each list is the start of the next one)
//   words-10m-crlf   the 10 000 000 passwords with CR LF line ends
//   long-lines       200 000 lines of 100 to 255 letters and digits, LF line ends
// and with "lint", instead, the list that lexsieve lint is timed on:
//   lint-5m          5 000 000 lines, LF line ends: random passwords of 6 to 14 letters and
//                    digits, of which 5 % repeat an earlier line taken at random
// Usage: word_lists FOLDER [lint]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// splitmix64: a fixed start value gives the same lists everywhere.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t bound) { return uint32_t(Next() % bound); }
};

const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

void AppendLine(Random &random, uint32_t shortest, uint32_t longest, std::string &out) {
  const uint32_t length = shortest + random.Below(longest - shortest + 1);
  for (uint32_t i = 0; i < length; ++i) out += kAlphabet[random.Below(sizeof kAlphabet - 1)];
}

bool WriteFile(const std::string &path, const std::string &bytes) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool WriteLintList(const std::string &folder) {
  const uint32_t kLines = 5000000;
  Random random = {20261223};
  std::string list;
  list.reserve(size_t(kLines) * 11);
  std::vector<std::pair<size_t, size_t>> lines;  // offset and length of each line written
  lines.reserve(kLines);
  for (uint32_t n = 0; n < kLines; ++n) {
    const size_t offset = list.size();
    if (n > 0 && random.Below(20) == 0) {
      const std::pair<size_t, size_t> earlier = lines[random.Below(uint32_t(lines.size()))];
      list.append(list, earlier.first, earlier.second);
    } else {
      AppendLine(random, 6, 14, list);
    }
    lines.push_back({offset, list.size() - offset});
    list += '\n';
  }
  return WriteFile(folder + "/lint-5m", list);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[2]) == "lint") {
    if (WriteLintList(argv[1])) return 0;
    std::fprintf(stderr, "word_lists: cannot write into %s\n", argv[1]);
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: word_lists FOLDER [lint]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const uint32_t kLines = 10000000;

  Random random = {20261222};
  std::string lf, crlf;
  lf.reserve(size_t(kLines) * 11);
  crlf.reserve(size_t(kLines) * 12);
  bool ok = true;
  uint32_t next_size = 1000;
  std::string line;
  for (uint32_t n = 1; n <= kLines; ++n) {
    line.clear();
    AppendLine(random, 6, 14, line);
    lf += line;
    lf += '\n';
    crlf += line;
    crlf += "\r\n";
    if (n == next_size) {
      ok = WriteFile(folder + "/words-" + std::to_string(n), lf) && ok;
      next_size *= 10;
    }
  }
  ok = WriteFile(folder + "/words-10m-crlf", crlf) && ok;

  std::string long_lines;
  for (int n = 0; n < 200000; ++n) {
    AppendLine(random, 100, 255, long_lines);
    long_lines += '\n';
  }
  ok = WriteFile(folder + "/long-lines", long_lines) && ok;
  if (!ok) std::fprintf(stderr, "word_lists: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
