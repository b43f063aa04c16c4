// The whole check of a store, on stores the builder wrote: a sound one passes in pieces of any
// size, and each kind of damage is refused with what is wrong.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>

#include "hash_store/store_format.h"
#include "hash_store/store_build.h"
#include "hash_store/store_check.h"
#include "hash_store/tests/store_oracle.h"

namespace {

class NoScratch : public ScratchSpace {
 public:
  std::unique_ptr<ScratchFile> Create() override { return nullptr; }
  const FileError &error() const override { return error_; }
  FileError error_ = FileProblem("none");
};

class MemoryOutput : public StoreOutput {
 public:
  bool WriteAt(uint64_t offset, const void *bytes, size_t length) override {
    if (offset + length > this->bytes.size()) this->bytes.resize(size_t(offset + length));
    memcpy(&this->bytes[size_t(offset)], bytes, length);
    return true;
  }
  bool SetSize(uint64_t size) override {
    bytes.resize(size_t(size));
    return true;
  }
  const FileError &error() const override { return error_; }
  std::string bytes;
  FileError error_;
};

std::string BuiltStore(size_t count) {
  std::mt19937_64 random(count);
  NoScratch scratch;
  HashSorter sorter(64 << 20, scratch);
  for (size_t i = 0; i < count; ++i) {
    HashEntry hash;
    for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
    EXPECT_TRUE(sorter.Add(hash));
  }
  EXPECT_TRUE(sorter.Finish());
  MemoryOutput output;
  StoreSummary summary;
  std::string error;
  EXPECT_TRUE(BuildStore(sorter, {0, 1, count, 0, 0}, output, nullptr, &summary, &error))
      << error;
  return output.bytes;
}

std::string Check(const std::string &store, size_t piece) {
  StoreChecker checker(store.size());
  for (size_t at = 0; at < store.size(); at += piece) {
    if (!checker.Add(reinterpret_cast<const unsigned char *>(store.data()) + at,
                     std::min(piece, store.size() - at))) {
      return checker.problem();
    }
  }
  return checker.Finish() ? "" : checker.problem();
}

const size_t kPieces[] = {1 << 20, 1, 7, 16, 4096, 4097};

TEST(StoreCheck, SoundStoresPassInPiecesOfAnySize) {
  // Sizes around the index's bucket boundaries: 64 entries a record at most.
  for (size_t count : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(127), size_t(128),
                       size_t(20000)}) {
    SCOPED_TRACE(std::to_string(count) + " hashes");
    const std::string store = BuiltStore(count);
    for (size_t piece : kPieces) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      EXPECT_EQ(Check(store, piece), "");
    }
  }
}

struct DamageCase {
  const char *name;
  std::function<void(std::string &store, uint64_t entries_offset)> damage;
  const char *problem;
};

// Changes the header and writes its checksum again, so that the change is what the check finds.
void Seal(std::string &store, const std::function<void()> &change) {
  change();
  const uint32_t checksum =
      StoreHeaderChecksum(reinterpret_cast<const unsigned char *>(store.data()));
  for (int i = 0; i < 4; ++i) store[kFieldHeaderChecksum + i] = char(checksum >> (8 * i));
}

void Swap16(std::string &store, size_t first, size_t second) {
  std::string saved = store.substr(first, 16);
  store.replace(first, 16, store.substr(second, 16));
  store.replace(second, 16, saved);
}

const DamageCase kDamage[] = {
    {"one entry out of order",
     [](std::string &s, uint64_t e) { Swap16(s, size_t(e) + 16 * 500, size_t(e) + 16 * 501); },
     "entry 501 is below the one before it"},
    {"an entry repeated",
     [](std::string &s, uint64_t e) { s.replace(size_t(e) + 16 * 9, 16, s.substr(size_t(e) + 16 * 8, 16)); },
     "entry 9 repeats the one before it"},
    {"cut short by one entry", [](std::string &s, uint64_t) { s.resize(s.size() - 16); },
     "so it was cut short"},
    {"cut short by a byte", [](std::string &s, uint64_t) { s.resize(s.size() - 1); },
     "so it was cut short"},
    {"cut to its header", [](std::string &s, uint64_t) { s.resize(100); },
     "damaged: it is 100 bytes, shorter than its header of 4,096 bytes"},
    {"a byte added", [](std::string &s, uint64_t) { s += 'x'; }, "so something was added to it"},
    {"the digest changed, under a checksum that holds",
     [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldEntriesDigest + 5] ^= 1; }); },
     "SHA-256 is not the one in the header"},
    {"an entry changed in its last bit, still in order",
     [](std::string &s, uint64_t e) { s[size_t(e) + 16 * 300 + 15] ^= 1; },
     "SHA-256 is not the one in the header"},
    {"an index record moved",
     [](std::string &s, uint64_t) {
       // Record 3 ends one entry later and record 4 starts there: a partition still, but wrong.
       s[4096 + 16 * 3 + 8] += 1;
       s[4096 + 16 * 4] += 1;
     },
     "the index does not describe the entries"},
    {"an index record out of step", [](std::string &s, uint64_t) { s[4096 + 16 * 4] += 1; },
     "index record 4 starts at entry"},
    {"the gap not zero",
     [](std::string &s, uint64_t e) { s[size_t(e) - 1] = 1; }, "not zero"},
    {"another signature", [](std::string &s, uint64_t) { s[3] = 'X'; },
     "not a breached-password store"},
    {"another format version", [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldVersion] = 3; }); },
     "not a breached-password store"},
    {"the earlier format version",
     [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldVersion] = 1; }); },
     "a store of format version 1, built by an earlier Lexsieve, which LexsieveHashes.dll no "
     "longer reads: build it again with lexsieve build-hashes"},
    {"a summary field changed after the checksum",
     [](std::string &s, uint64_t) { s[kFieldHashLines] ^= 1; },
     "damaged: its header's checksum does not match its fields"},
    {"the checksum changed", [](std::string &s, uint64_t) { s[kFieldHeaderChecksum] ^= 1; },
     "damaged: its header's checksum does not match its fields"},
    {"mode 7", [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldMode] = 7; }); },
     "damaged: its mode is 7, neither 0 (enforce) nor 1 (audit only)"},
    {"0 entries",
     [](std::string &s, uint64_t) {
       Seal(s, [&] { memset(&s[kFieldEntryCount], 0, 8); });
     },
     "damaged: it holds no entry"},
    {"the self-check password changed, under a checksum that holds",
     [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldSelfCheckPassword + 20] ^= 1; }); },
     "self-check password's hash is not among"},
    {"the self-check password changed", [](std::string &s, uint64_t) {
       s[kFieldSelfCheckPassword + 20] ^= 1;
     },
     "damaged: its header's checksum does not match its fields"},
    {"the self-check password empty",
     [](std::string &s, uint64_t) { Seal(s, [&] { s[kFieldSelfCheckLength] = 0; }); },
     "not 1 to 64 printable"},
};

TEST(StoreCheck, RefusesEachDamageWithWhatIsWrong) {
  // 5,000 entries: 128 records, which leave a gap of zeros before the entries page.
  const std::string sound = BuiltStore(5000);
  const uint64_t entries_offset = LoadStoreU64(
      reinterpret_cast<const unsigned char *>(sound.data()) + kFieldEntriesOffset);
  for (const DamageCase &row : kDamage) {
    SCOPED_TRACE(row.name);
    std::string store = sound;
    row.damage(store, entries_offset);
    for (size_t piece : kPieces) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      const std::string problem = Check(store, piece);
      EXPECT_NE(problem.find(row.problem), std::string::npos) << "got \"" << problem << "\"";
    }
  }
}

}  // namespace
