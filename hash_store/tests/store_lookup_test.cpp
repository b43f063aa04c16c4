#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "hash_store/tests/memory_store.h"
#include "hash_store/tests/store_writer.h"

namespace {

std::vector<StoreHash> RandomHashes(size_t count, std::mt19937_64 &random) {
  std::vector<StoreHash> hashes(count);
  for (StoreHash &hash : hashes) {
    for (unsigned char &byte : hash) byte = static_cast<unsigned char>(random());
  }
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  return hashes;
}

// The entries of a store the writer made, as hashes again.
std::vector<StoreHash> EntriesOf(const std::vector<unsigned char> &store) {
  const uint64_t entries = LoadStoreU64(store.data() + kFieldEntryCount);
  const uint64_t offset = LoadStoreU64(store.data() + kFieldEntriesOffset);
  std::vector<StoreHash> hashes(entries);
  for (uint64_t i = 0; i < entries; ++i) {
    std::copy(store.begin() + offset + i * kStoreHashSize,
              store.begin() + offset + (i + 1) * kStoreHashSize, hashes[i].begin());
  }
  return hashes;
}

std::string Hex(const StoreHash &hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : hash) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

const char *Name(StoreLookupResult result) {
  switch (result) {
    case kHashAbsent:
      return "absent";
    case kHashPresent:
      return "present";
    case kStoreNotAStore:
      return "not a store";
    case kStoreDamaged:
      return "damaged";
    case kStoreUnreadable:
      return "unreadable";
    case kStoreOldFormat:
      return "old format";
  }
  return "?";
}

// The oracle: a sorted vector and binary search.
StoreLookupResult Oracle(const std::vector<StoreHash> &sorted, const StoreHash &hash) {
  return std::binary_search(sorted.begin(), sorted.end(), hash) ? kHashPresent : kHashAbsent;
}

// Hashes worth asking about: the first and the last entries, a sample of the others, each of them
// with its last bit flipped, and random ones.
std::vector<StoreHash> Questions(const std::vector<StoreHash> &sorted, std::mt19937_64 &random) {
  std::vector<StoreHash> questions;
  if (!sorted.empty()) {
    questions.push_back(sorted.front());
    questions.push_back(sorted.back());
    for (size_t i = 0; i < 2000; ++i) questions.push_back(sorted[random() % sorted.size()]);
  }
  const size_t present = questions.size();
  for (size_t i = 0; i < present; ++i) {
    StoreHash flipped = questions[i];
    flipped[kStoreHashSize - 1] ^= 1;
    questions.push_back(flipped);
  }
  for (StoreHash &hash : RandomHashes(200, random)) questions.push_back(hash);
  StoreHash lowest{}, highest;
  highest.fill(0xFF);
  questions.push_back(lowest);
  questions.push_back(highest);
  return questions;
}

void ExpectAgreesWithOracle(const std::vector<StoreHash> &sorted,
                            const std::vector<unsigned char> &bytes, std::mt19937_64 &random,
                            size_t page_bound) {
  MemoryStore store(bytes);
  for (const StoreHash &hash : Questions(sorted, random)) {
    const StoreLookupResult result = store.LookUp(hash.data());
    const StoreLookupResult expected = Oracle(sorted, hash);
    if (result != expected || store.outside || store.pages.size() > page_bound) {
      ADD_FAILURE() << "hash " << Hex(hash) << ": " << Name(result) << ", the oracle "
                    << Name(expected) << "; read outside: " << store.outside << ", pages read "
                    << store.pages.size() << " (at most " << page_bound << ")";
      return;
    }
  }
}

TEST(StoreLookup, AgreesWithTheOracleOnRandomStoresOfManySizes) {
  // Around the sizes where the index grows by a bit (64 << B entries) and a bucket fills a page.
  // No size 0: a store of no entry is damaged (every built store holds its self-check hash).
  const size_t kSizes[] = {1,    2,    3,     63,    64,    65,     127,
                           128,  129,  255,  256,   257,   4095,  4096,   4097,
                           8191, 8192, 8193, 65535, 65536, 65537, 1000000};
  std::mt19937_64 random(20);
  for (size_t size : kSizes) {
    SCOPED_TRACE("store of " + std::to_string(size) + " random hashes");
    const std::vector<StoreHash> sorted = RandomHashes(size, random);
    ASSERT_EQ(sorted.size(), size) << "random hashes collided";
    // A random corpus: header, index record and a bucket of one or two pages.
    ExpectAgreesWithOracle(sorted, WriteStore(sorted), random, 4);
  }
}

TEST(StoreLookup, AgreesWithTheOracleWhateverTheIndexBits) {
  // Too few bits leaves buckets larger than one read, which the lookup narrows entry by entry;
  // too many leaves most records empty. Neither is what the builder writes, both are valid.
  std::mt19937_64 random(21);
  const std::vector<StoreHash> sorted = RandomHashes(20000, random);
  for (uint32_t bits : {0u, 1u, 3u, 7u, 12u, 16u, 20u}) {
    SCOPED_TRACE("index bits " + std::to_string(bits));
    ExpectAgreesWithOracle(sorted, WriteStore(sorted, bits), random, 64);
  }
}

TEST(StoreLookup, HashesSharingTheirTopBitsFillOneBucket) {
  // Every entry in one bucket, and neighbours that differ in the last bit only.
  std::vector<StoreHash> sorted;
  for (unsigned i = 0; i < 3000; ++i) {
    StoreHash hash{};
    hash[14] = static_cast<unsigned char>(i >> 7);
    hash[15] = static_cast<unsigned char>(i << 1);
    sorted.push_back(hash);
  }
  std::mt19937_64 random(22);
  ExpectAgreesWithOracle(sorted, WriteStore(sorted), random, 64);
}

struct Damage {
  const char *what;
  void (*apply)(std::vector<unsigned char> &store);
  // The checksum written again over the change, so that the change itself is what is found.
  bool sealed;
  StoreLookupResult expected;
};

TEST(StoreLookup, UnusableStoresAreToldApart) {
  std::mt19937_64 random(23);
  const std::vector<StoreHash> sorted = RandomHashes(1000, random);
  const std::vector<unsigned char> good = WriteStore(sorted);
  const uint32_t bits = StoreIndexBitsFor(sorted.size());
  const Damage kDamages[] = {
      {"empty", [](std::vector<unsigned char> &s) { s.clear(); }, false, kStoreNotAStore},
      {"seven bytes of the signature", [](std::vector<unsigned char> &s) { s.resize(7); }, false,
       kStoreNotAStore},
      {"the signature alone", [](std::vector<unsigned char> &s) { s.resize(8); }, false,
       kStoreDamaged},
      {"a short header", [](std::vector<unsigned char> &s) { s.resize(100); }, false,
       kStoreDamaged},
      {"the fields but the checksum",
       [](std::vector<unsigned char> &s) { s.resize(kFieldHeaderChecksum); }, false,
       kStoreDamaged},
      {"the header's page, nothing after it",
       [](std::vector<unsigned char> &s) { s.resize(kStoreHeaderSize); }, false, kStoreDamaged},
      {"a wrong signature", [](std::vector<unsigned char> &s) { s[7] = '2'; }, true,
       kStoreNotAStore},
      {"a word list", [](std::vector<unsigned char> &s) { s.assign(5000, 'a'); }, false,
       kStoreNotAStore},
      {"format version 1, as earlier Lexsieves wrote it",
       [](std::vector<unsigned char> &s) {
         s = WriteFlawedStore(EntriesOf(s), StoreFlaw::kOldFormat);
       },
       false, kStoreOldFormat},
      {"format version 1 on a header of version 2",
       [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldVersion, 1); }, true,
       kStoreOldFormat},
      {"format version 3", [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldVersion, 3); },
       true, kStoreNotAStore},
      {"format version 0", [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldVersion, 0); },
       true, kStoreNotAStore},
      {"hash kind 2", [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldHashKind, 2); },
       true, kStoreNotAStore},
      {"a summary field changed after the checksum",
       [](std::vector<unsigned char> &s) {
         s = WriteFlawedStore(EntriesOf(s), StoreFlaw::kChangedAfterChecksum);
       },
       false, kStoreDamaged},
      {"the checksum changed",
       [](std::vector<unsigned char> &s) { s[kFieldHeaderChecksum + 3] ^= 0x80; }, false,
       kStoreDamaged},
      {"the self-check password changed",
       [](std::vector<unsigned char> &s) { s[kFieldSelfCheckPassword] ^= 1; }, false,
       kStoreDamaged},
      {"the minimum count changed",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldMinimumCount, 2); }, false,
       kStoreDamaged},
      {"mode 7", [](std::vector<unsigned char> &s) {
         s = WriteFlawedStore(EntriesOf(s), StoreFlaw::kUnknownMode);
       },
       false, kStoreDamaged},
      {"mode 2", [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldMode, 2); }, true,
       kStoreDamaged},
      {"mode with every bit set",
       [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldMode, ~uint32_t(0)); }, true,
       kStoreDamaged},
      {"0 entries", [](std::vector<unsigned char> &s) {
         s = WriteFlawedStore({}, StoreFlaw::kNoEntries);
       },
       false, kStoreDamaged},
      {"a count one more than the size holds",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldEntryCount, 1001); }, true,
       kStoreDamaged},
      {"a count one less than the size holds",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldEntryCount, 999); }, true,
       kStoreDamaged},
      {"a count beyond 2^32",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldEntryCount, ~uint64_t(0)); }, true,
       kStoreDamaged},
      {"one byte cut off", [](std::vector<unsigned char> &s) { s.pop_back(); }, false,
       kStoreDamaged},
      {"one byte more", [](std::vector<unsigned char> &s) { s.push_back(0); }, false,
       kStoreDamaged},
      {"index bits 27", [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldIndexBits, 27); },
       true, kStoreDamaged},
      {"index bits disagreeing with the entries' offset",
       [](std::vector<unsigned char> &s) { PutStoreU32(s, kFieldIndexBits, 9); }, true,
       kStoreDamaged},
      {"the index elsewhere",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldIndexOffset, 8192); }, true,
       kStoreDamaged},
      {"the entries elsewhere",
       [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldEntriesOffset, 4096); }, true,
       kStoreDamaged},
  };
  for (const Damage &damage : kDamages) {
    SCOPED_TRACE(damage.what);
    std::vector<unsigned char> bytes = good;
    damage.apply(bytes);
    if (damage.sealed) SealStoreHeader(bytes);
    MemoryStore store(bytes);
    EXPECT_EQ(Name(store.LookUp(sorted[500].data())), std::string(Name(damage.expected)));
    EXPECT_FALSE(store.outside);
  }

  // Index records pointing outside, for the hash asked about.
  const StoreHash &hash = sorted[500];
  const uint64_t record =
      kStoreIndexOffset + uint64_t(StoreIndexRecordOf(hash.data(), bits)) * kStoreIndexRecordSize;
  const struct {
    const char *what;
    uint64_t first, end;
  } kRecords[] = {{"first after end", 10, 9},
                  {"end after the last entry", 0, 1001},
                  {"both far outside", uint64_t(1) << 40, uint64_t(1) << 41},
                  {"first all bits set", ~uint64_t(0), ~uint64_t(0)}};
  for (const auto &row : kRecords) {
    SCOPED_TRACE(row.what);
    std::vector<unsigned char> bytes = good;
    PutStoreU64(bytes, record, row.first);
    PutStoreU64(bytes, record + 8, row.end);
    MemoryStore store(bytes);
    EXPECT_EQ(Name(store.LookUp(hash.data())), std::string(Name(kStoreDamaged)));
    EXPECT_FALSE(store.outside);
  }
}

TEST(StoreLookup, FillsTheLayoutWithTheStoresMode) {
  std::mt19937_64 random(25);
  const std::vector<StoreHash> sorted = RandomHashes(300, random);
  for (uint32_t mode : {kStoreModeEnforce, kStoreModeAudit}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::vector<unsigned char> bytes =
        WriteStore(sorted, StoreIndexBitsFor(sorted.size()), mode);
    MemoryStore store(bytes);
    EXPECT_EQ(store.LookUp(sorted[7].data()), kHashPresent);
    EXPECT_EQ(store.layout.mode, mode);
    EXPECT_EQ(store.layout.entries, sorted.size());
    StoreHash other = sorted[7];
    other[kStoreHashSize - 1] ^= 1;
    EXPECT_EQ(store.LookUp(other.data()), kHashAbsent);
    EXPECT_EQ(store.layout.mode, mode);
  }
}

TEST(StoreHeaderChecksum, IsTheCrc32OfTheFieldsBeforeIt) {
  // The values of zlib's crc32 over bytes 0 to 211, with the bytes after them set to show that
  // they are not covered.
  std::vector<unsigned char> zeros(kStoreHeaderFieldsSize, 0xEE);
  std::fill(zeros.begin(), zeros.begin() + kFieldHeaderChecksum, 0);
  EXPECT_EQ(StoreHeaderChecksum(zeros.data()), 0xF6F3E2C3u);
  std::vector<unsigned char> counting(kStoreHeaderFieldsSize, 0x11);
  for (uint32_t i = 0; i < kFieldHeaderChecksum; ++i) counting[i] = uint8_t(i * 7);
  EXPECT_EQ(StoreHeaderChecksum(counting.data()), 0x931FD609u);
}

TEST(StoreLookup, ReservedBytesAreNotRefused) {
  std::mt19937_64 random(24);
  const std::vector<StoreHash> sorted = RandomHashes(10, random);
  std::vector<unsigned char> bytes = WriteStore(sorted);
  // A reserved field inside the checksum's cover is covered (the checksum written again over it);
  // the bytes after the fields are not.
  for (uint64_t at : {uint64_t(28), uint64_t(kStoreHeaderFieldsSize), uint64_t(4095)})
    bytes[at] = 0xAB;
  SealStoreHeader(bytes);
  MemoryStore store(bytes);
  EXPECT_EQ(store.LookUp(sorted[3].data()), kHashPresent);
}

TEST(StoreIndexBits, SmallestWithBucketsOfAtMost64) {
  const struct {
    uint64_t entries;
    uint32_t bits;
  } kRows[] = {
      {0, 0}, {64, 0}, {65, 1}, {128, 1}, {129, 2}, {1000000000, 24}, {uint64_t(1) << 32, 26}};
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::to_string(row.entries) + " entries");
    EXPECT_EQ(StoreIndexBitsFor(row.entries), row.bits);
  }
}

}  // namespace
