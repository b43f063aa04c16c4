// Writes the audit benchmark's export and word list: ACCOUNTS pwdump lines, of which
//   1 %    have the password "bench-present-N", whose NT hash bench/hash_store.cpp puts in the
//          store (breached; N from 0, one account each),
//   0.1 %  a line of the word list ("bench-word-N"),
//   1 %    are computer accounts (WS...$),
//   a few  shared groups (sizes 2 to 11, one password each),
// and the rest random NT hashes; every line with the status and pwdLastSet suffixes. The word
// list holds WORDS lines. The same arguments give the same bytes. Prints the expected counts.
//
// Usage: audit_export EXPORT LIST ACCOUNTS WORDS
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hash_store/nt_hash.h"

#include "split_mix.h"

namespace {

std::string Hex(const unsigned char *bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string NtHex(const std::string &password) {
  std::vector<uint16_t> units(password.begin(), password.end());
  Md4State state;
  NtHash hash;
  ComputeNtHash(units.data(), uint32_t(units.size()), state, hash);
  return Hex(hash);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: audit_export EXPORT LIST ACCOUNTS WORDS\n");
    return 2;
  }
  const uint64_t accounts = std::strtoull(argv[3], nullptr, 10);
  const uint64_t words = std::strtoull(argv[4], nullptr, 10);
  FILE *list = std::fopen(argv[2], "wb");
  for (uint64_t i = 0; i < words; ++i) std::fprintf(list, "bench-word-%llu\n", (unsigned long long)i);
  std::fclose(list);
  FILE *out = std::fopen(argv[1], "wb");
  uint64_t seed = 28, breached = 0, listed = 0, computers = 0, shared = 0, groups = 0;
  uint64_t group = 0, left_in_group = 0;
  for (uint64_t i = 0; i < accounts; ++i) {
    std::string name = "CORP\\user" + std::to_string(i), nt;
    if (i % 100 == 0) {
      nt = NtHex("bench-present-" + std::to_string(breached++));
    } else if (i % 1000 == 1 && listed < words) {
      nt = NtHex("bench-word-" + std::to_string(listed++));
    } else if (i % 100 == 2) {
      name = "CORP\\WS" + std::to_string(i) + "$";
      ++computers;
      unsigned char random[16];
      for (int b = 0; b < 16; ++b) random[b] = static_cast<unsigned char>(SplitMix(seed));
      nt = Hex(random);
    } else if (i % 10007 == 3 || left_in_group > 0) {
      if (left_in_group == 0) {
        left_in_group = 2 + groups % 10;
        group = groups++;
      }
      nt = NtHex("bench-shared-" + std::to_string(group));
      --left_in_group;
      ++shared;
    } else {
      unsigned char random[16];
      for (int b = 0; b < 16; ++b) random[b] = static_cast<unsigned char>(SplitMix(seed));
      nt = Hex(random);
    }
    std::fprintf(out, "%s:%llu:aad3b435b51404eeaad3b435b51404ee:%s::: (pwdLastSet=2024-0%llu-1%llu 09:%02llu) (status=%s)\n",
                 name.c_str(), (unsigned long long)(1000 + i), nt.c_str(),
                 (unsigned long long)(1 + i % 9), (unsigned long long)(i % 10),
                 (unsigned long long)(i % 60), i % 50 == 7 ? "Disabled" : "Enabled");
  }
  std::fclose(out);
  std::printf("%llu %llu %llu %llu %llu\n", (unsigned long long)breached, (unsigned long long)listed,
              (unsigned long long)computers, (unsigned long long)shared, (unsigned long long)groups);
  return 0;
}
