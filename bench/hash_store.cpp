// Writes the benchmark's store: ENTRIES sorted, unique NT hashes laid out as docs/hash-store.md
// says, all random but for the NT hashes of the passwords "bench-present-0" to
// "bench-present-(PRESENT - 1)", which the timing program screens as the half that is in the
// store. The random hashes are a Poisson process over the 128-bit numbers (exponential gaps),
// so that they arrive in order and fill the index's buckets as a real corpus does, and the same
// seed gives the same bytes on every run. The entries' digest and the self-check password are
// left zero: the lookup reads neither, and the store is for timing only.
//
// Usage: hash_store OUT ENTRIES PRESENT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hash_store/nt_hash.h"
#include "hash_store/store_format.h"

#include "split_mix.h"

namespace {

typedef unsigned __int128 Number;
typedef std::array<unsigned char, 16> Hash;

Hash ToHash(Number value) {
  Hash hash;
  for (int i = 15; i >= 0; --i, value >>= 8) hash[i] = static_cast<unsigned char>(value);
  return hash;
}

Hash PasswordHash(const std::string &password) {
  std::vector<uint16_t> units(password.begin(), password.end());
  Md4State state;
  NtHash hash;
  ComputeNtHash(units.data(), uint32_t(units.size()), state, hash);
  Hash out;
  std::copy(hash, hash + 16, out.begin());
  return out;
}

void Put64(unsigned char *at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Put32(unsigned char *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

[[noreturn]] void Fail(const std::string &what) {
  std::fprintf(stderr, "hash_store: %s\n", what.c_str());
  std::exit(1);
}

class EntryWriter {
 public:
  EntryWriter(int file, uint64_t offset, uint32_t bits, std::vector<uint64_t> &ends)
      : file_(file), offset_(offset), bits_(bits), ends_(ends) {
    buffer_.reserve(kBufferSize);
  }
  void Add(const Hash &hash) {
    if (count_ != 0 && !(last_ < hash)) Fail("entries out of order");
    last_ = hash;
    ++ends_[StoreIndexRecordOf(hash.data(), bits_)];
    buffer_.insert(buffer_.end(), hash.begin(), hash.end());
    ++count_;
    if (buffer_.size() >= kBufferSize) Flush();
  }
  void Flush() {
    if (pwrite(file_, buffer_.data(), buffer_.size(), off_t(offset_)) != ssize_t(buffer_.size())) {
      Fail("cannot write the entries");
    }
    offset_ += buffer_.size();
    buffer_.clear();
  }
  uint64_t count() const { return count_; }
  const Hash &last() const { return last_; }

 private:
  static const size_t kBufferSize = 64 << 20;
  int file_;
  uint64_t offset_;
  uint32_t bits_;
  std::vector<uint64_t> &ends_;
  std::vector<unsigned char> buffer_;
  uint64_t count_ = 0;
  Hash last_{};
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) Fail("usage: hash_store OUT ENTRIES PRESENT");
  const uint64_t entries = std::strtoull(argv[2], nullptr, 10);
  const uint64_t present = std::strtoull(argv[3], nullptr, 10);
  if (entries < present || entries > kStoreMaxEntries) Fail("ENTRIES out of range");

  std::vector<Hash> passwords;
  for (uint64_t i = 0; i < present; ++i) {
    passwords.push_back(PasswordHash("bench-present-" + std::to_string(i)));
  }
  std::sort(passwords.begin(), passwords.end());

  const uint32_t bits = StoreIndexBitsFor(entries);
  const uint64_t entries_offset = StoreEntriesOffset(bits);
  const std::string temporary = std::string(argv[1]) + ".new";
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) Fail("cannot create " + temporary);
  std::vector<uint64_t> counts(size_t(1) << bits, 0);
  EntryWriter writer(file, entries_offset, bits, counts);

  // Exponential gaps with a mean that ends the process 8 standard deviations short of 2^128.
  const uint64_t random_count = entries - present;
  const double span =
      std::ldexp(1.0, 128) / (double(random_count) + 8 * std::sqrt(double(random_count)) + 1);
  uint64_t seed = 20;
  Number value = 0;
  size_t next = 0;
  for (uint64_t i = 0; i < random_count; ++i) {
    const double uniform = double((SplitMix(seed) >> 11) + 1) * std::ldexp(1.0, -53);
    const Number gap = Number(-std::log(uniform) * span) + 1;
    if (value + gap < value) Fail("the random hashes ran past 2^128; use another seed");
    value += gap;
    const Hash hash = ToHash(value);
    while (next < passwords.size() && passwords[next] < hash) writer.Add(passwords[next++]);
    if (next < passwords.size() && passwords[next] == hash) ++next;  // already there
    writer.Add(hash);
  }
  while (next < passwords.size()) writer.Add(passwords[next++]);
  writer.Flush();
  if (writer.count() != entries) {
    Fail("a password's hash was among the random ones: " + std::to_string(writer.count()) +
         " entries");
  }

  std::vector<unsigned char> head(entries_offset, 0);
  uint64_t first = 0;
  for (size_t record = 0; record < counts.size(); ++record) {
    Put64(&head[kStoreIndexOffset + record * 16], first);
    first += counts[record];
    Put64(&head[kStoreIndexOffset + record * 16 + 8], first);
  }
  std::copy(kStoreSignature, kStoreSignature + 8, head.begin());
  Put32(&head[kFieldVersion], kStoreFormatVersion);
  Put32(&head[kFieldHashKind], kStoreHashKindNt);
  Put64(&head[kFieldEntryCount], entries);
  Put32(&head[kFieldIndexBits], bits);
  Put64(&head[kFieldIndexOffset], kStoreIndexOffset);
  Put64(&head[kFieldEntriesOffset], entries_offset);
  Put64(&head[kFieldMinimumCount], 1);
  Put32(&head[kFieldMode], kStoreModeEnforce);
  Put32(&head[kFieldHeaderChecksum], StoreHeaderChecksum(head.data()));
  if (pwrite(file, head.data(), head.size(), 0) != ssize_t(head.size()) || fsync(file) != 0 ||
      close(file) != 0 || rename(temporary.c_str(), argv[1]) != 0) {
    Fail("cannot finish " + std::string(argv[1]));
  }
  uint64_t largest = 0;
  for (uint64_t count : counts) largest = std::max(largest, count);
  std::printf("%llu entries, index bits %u, %.1f entries a bucket, the largest %llu\n",
              static_cast<unsigned long long>(entries), bits,
              double(entries) / double(counts.size()), static_cast<unsigned long long>(largest));
  return 0;
}
