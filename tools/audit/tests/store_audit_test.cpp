// The store read both ways against a plain oracle (a set of the stored hashes), on random stores
// and accounts; the choice between the two ways on both sides of the point where they read the
// same; and a damaged store said, not read wrong.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "hash_store/tests/store_writer.h"
#include "tools/audit/store_audit.h"

namespace {

class MemoryStore : public ListSource {
 public:
  explicit MemoryStore(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  bool Size(uint64_t *size) override {
    *size = bytes_.size();
    return true;
  }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override {
    *count = 0;
    if (offset >= bytes_.size()) return true;
    *count = size_t(std::min<uint64_t>(length, bytes_.size() - offset));
    memcpy(bytes, bytes_.data() + offset, *count);
    return true;
  }
  std::vector<unsigned char> &bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

HashEntry RandomHash(std::mt19937_64 &random) {
  HashEntry hash;
  for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
  return hash;
}

StoreHash AsStored(const HashEntry &hash) {
  StoreHash stored;
  memcpy(stored.data(), hash.bytes, stored.size());
  return stored;
}

std::vector<AccountRecord> Sorted(std::vector<AccountRecord> records) {
  std::sort(records.begin(), records.end(), [](const AccountRecord &l, const AccountRecord &r) {
    return l.hash != r.hash ? l.hash < r.hash : l.sequence < r.sequence;
  });
  return records;
}

AccountRecord Record(const HashEntry &hash, uint32_t sequence) {
  AccountRecord record = {};
  record.hash = hash;
  record.sequence = sequence;
  record.history = kRecordCurrent;
  return record;
}

const StoreReadWay kWays[] = {StoreReadWay::kBuckets, StoreReadWay::kPass};
const char *WayName(StoreReadWay way) { return way == StoreReadWay::kPass ? "pass" : "buckets"; }
const StoreProgress kNoProgress = [](uint64_t, uint64_t) {};

// Random stores of several sizes and index widths; accounts that are stored, absent, one bit
// from a stored hash, the first and the last entry, and repeated.
TEST(StoreAudit, BothWaysAgreeWithTheOracle) {
  std::mt19937_64 random(20270104);
  const struct {
    size_t entries;
    int index_bits;  // -1: the builder's
  } shapes[] = {{1, -1}, {2, 0}, {300, -1}, {5000, -1}, {5000, 0}, {5000, 12}, {70000, -1}, {300000, -1}};
  for (const auto &shape : shapes) {
    std::vector<StoreHash> stored;
    std::set<HashEntry> oracle;
    while (oracle.size() < shape.entries) {
      const HashEntry hash = RandomHash(random);
      if (oracle.insert(hash).second) stored.push_back(AsStored(hash));
    }
    const std::vector<unsigned char> bytes =
        shape.index_bits < 0 ? WriteStore(stored) : WriteStore(stored, uint32_t(shape.index_bits));
    std::vector<AccountRecord> accounts;
    uint32_t sequence = 0;
    const std::vector<HashEntry> in_order(oracle.begin(), oracle.end());
    accounts.push_back(Record(in_order.front(), sequence++));
    accounts.push_back(Record(in_order.back(), sequence++));
    for (int i = 0; i < 400; ++i) {
      HashEntry hash = i % 3 == 0 ? in_order[random() % in_order.size()] : RandomHash(random);
      if (i % 5 == 1) {  // one bit from a stored hash, the last or another
        hash = in_order[random() % in_order.size()];
        hash.bytes[i % 2 ? 15 : random() % 16] ^= static_cast<unsigned char>(1u << (random() % 8));
      }
      const int copies = 1 + (i % 7 == 0 ? int(random() % 4) : 0);
      for (int copy = 0; copy < copies; ++copy) accounts.push_back(Record(hash, sequence++));
    }
    for (StoreReadWay way : kWays) {
      SCOPED_TRACE(std::to_string(shape.entries) + " entries, index bits " +
                   std::to_string(shape.index_bits) + ", read " + WayName(way));
      std::vector<AccountRecord> records = Sorted(accounts);
      MemoryStore store(bytes);
      StoreAudit audit;
      ASSERT_EQ(AuditStore(store, records, &audit, kNoProgress, &way), StoreOutcome::kRead);
      uint64_t expected = 0;
      for (const AccountRecord &record : records) {
        const bool in_store = oracle.count(record.hash) > 0;
        expected += in_store;
        EXPECT_EQ((record.flags & kAccountBreached) != 0, in_store) << "account " << record.sequence;
      }
      EXPECT_EQ(audit.breached, expected);
      EXPECT_EQ(audit.layout.entries, shape.entries);
    }
  }
}

// The way the plan picks reads no more than the other way on either side of the turning point:
// few accounts in a large store are read bucket by bucket, many in one pass.
TEST(StoreAudit, ThePlanPicksTheWayThatReadsLess) {
  std::mt19937_64 random(7);
  std::vector<StoreHash> stored;
  for (int i = 0; i < 200000; ++i) stored.push_back(AsStored(RandomHash(random)));
  const std::vector<unsigned char> bytes = WriteStore(stored);
  // 200,000 entries: 12 index bits, about 49 entries (784 bytes) a bucket, a pass of 3.2 MB, a
  // bucket's read about 4.9 KB: the ways meet near 650 distinct buckets.
  const struct {
    size_t accounts;
    StoreReadWay expected;
  } cases[] = {{1, StoreReadWay::kBuckets},
               {50, StoreReadWay::kBuckets},
               {300, StoreReadWay::kBuckets},
               {1500, StoreReadWay::kPass},
               {20000, StoreReadWay::kPass}};
  for (const auto &row : cases) {
    SCOPED_TRACE(std::to_string(row.accounts) + " accounts");
    std::vector<AccountRecord> accounts;
    for (size_t i = 0; i < row.accounts; ++i) accounts.push_back(Record(RandomHash(random), uint32_t(i)));
    accounts = Sorted(accounts);
    uint64_t read[2] = {};
    for (int w = 0; w < 2; ++w) {
      std::vector<AccountRecord> records = accounts;
      MemoryStore store(bytes);
      StoreAudit audit;
      ASSERT_EQ(AuditStore(store, records, &audit, kNoProgress, &kWays[w]), StoreOutcome::kRead);
      read[w] = audit.bytes_read;
    }
    std::vector<AccountRecord> records = accounts;
    MemoryStore store(bytes);
    StoreAudit audit;
    ASSERT_EQ(AuditStore(store, records, &audit, kNoProgress), StoreOutcome::kRead);
    EXPECT_EQ(WayName(audit.plan.way), WayName(row.expected));
    const uint64_t chosen = read[audit.plan.way == StoreReadWay::kPass];
    const uint64_t other = read[audit.plan.way != StoreReadWay::kPass];
    EXPECT_LE(chosen, other) << "buckets read " << read[0] << ", pass read " << read[1];
    EXPECT_EQ(audit.bytes_read, chosen);
  }
}

// While the exports are read, the forecast says the pass is certain from exactly the account at
// which the plan of the accounts read so far turns to the pass, and never before.
TEST(StoreAudit, TheForecastTurnsWhereThePlanTurns) {
  std::mt19937_64 random(11);
  std::vector<StoreHash> stored;
  for (int i = 0; i < 200000; ++i) stored.push_back(AsStored(RandomHash(random)));
  const std::vector<unsigned char> bytes = WriteStore(stored);
  MemoryStore store(bytes);
  StoreAudit audit;
  ASSERT_EQ(ReadStoreHeader(store, &audit), StoreOutcome::kRead);
  PassForecast forecast(audit.layout);
  std::vector<AccountRecord> so_far;
  size_t turned_at = 0;
  for (size_t i = 1; i <= 2000; ++i) {
    // Now and then a hash met already, which adds no bucket.
    const HashEntry hash = i % 9 == 0 ? so_far[random() % so_far.size()].hash : RandomHash(random);
    so_far.push_back(Record(hash, uint32_t(i)));
    const bool turned = forecast.Add(hash);
    if (turned) {
      EXPECT_EQ(turned_at, 0u) << "turned twice";
      turned_at = i;
    }
    const StoreReadPlan plan = PlanStoreRead(audit.layout, Sorted(so_far));
    EXPECT_EQ(WayName(plan.way), WayName(turned_at != 0 ? StoreReadWay::kPass : StoreReadWay::kBuckets))
        << "after " << i << " accounts";
  }
  EXPECT_NE(turned_at, 0u);
  // What is read ahead lies within the entries, at the start of each of the pass's parts.
  for (const StoreRange &range : PassReadAhead(audit.layout)) {
    EXPECT_GE(range.offset, audit.layout.entries_offset);
    EXPECT_LE(range.offset + range.length, bytes.size());
    EXPECT_GT(range.length, 0u);
  }
}

// A header that is not a store's, one that disagrees with the file, and entries out of order.
TEST(StoreAudit, ADamagedStoreIsSaid) {
  std::mt19937_64 random(3);
  std::vector<StoreHash> stored;
  for (int i = 0; i < 3000; ++i) stored.push_back(AsStored(RandomHash(random)));
  const std::vector<unsigned char> good = WriteStore(stored);
  StoreLayout layout = {};
  ASSERT_EQ(CheckStoreHeader(good.data(), kStoreHeaderFieldsSize, good.size(), layout),
            kHeaderUsable);
  std::vector<AccountRecord> accounts;
  for (int i = 0; i < 3000; ++i) accounts.push_back(Record(RandomHash(random), uint32_t(i)));
  accounts = Sorted(accounts);

  std::vector<unsigned char> not_a_store = good;
  not_a_store[0] = 'X';
  std::vector<unsigned char> cut = good;
  cut.resize(cut.size() - 16);
  // Two neighbouring entries swapped in the middle of the entries.
  std::vector<unsigned char> swapped = good;
  const size_t middle = size_t(layout.entries_offset + (layout.entries / 2) * 16);
  std::swap_ranges(swapped.begin() + middle, swapped.begin() + middle + 16,
                   swapped.begin() + middle + 16);
  const struct {
    const char *what;
    std::vector<unsigned char> bytes;
    StoreOutcome outcome;
  } cases[] = {{"no signature", not_a_store, StoreOutcome::kNotAStore},
               {"cut short", cut, StoreOutcome::kDamaged},
               {"two entries swapped", swapped, StoreOutcome::kDamaged}};
  for (const auto &row : cases) {
    for (StoreReadWay way : kWays) {
      SCOPED_TRACE(std::string(row.what) + ", read " + WayName(way));
      std::vector<AccountRecord> records = accounts;
      // Every bucket asked, so that the swapped pair is met either way.
      for (uint32_t bucket = 0; bucket < (1u << layout.index_bits); ++bucket) {
        AccountRecord record = Record(HashEntry(), uint32_t(records.size()));
        record.hash.bytes[0] = static_cast<unsigned char>(bucket << (8 - layout.index_bits));
        records.push_back(record);
      }
      records = Sorted(records);
      MemoryStore store(row.bytes);
      StoreAudit audit;
      EXPECT_EQ(int(AuditStore(store, records, &audit, kNoProgress, &way)), int(row.outcome));
    }
  }
}

}  // namespace
