#include "tools/audit/store_audit.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "hash_store/store_header.h"
#include "hash_store/store_problem.h"
#include "tools/audit/parallel.h"
#include "tools/common/wipe.h"

namespace {

const uint64_t kPage = kStorePageSize;
// The pass reads this much at a time (a multiple of the hash size and of the page).
const size_t kPassChunk = size_t(4) << 20;
// A bucket is read in pieces of at most this many entries, whatever a damaged index says.
const uint64_t kBucketPiece = 65536;

uint64_t PagesTouched(uint64_t offset, uint64_t length) {
  if (length == 0) return 0;
  return ((offset + length - 1) / kPage - offset / kPage + 1) * kPage;
}

bool ReadExactly(ListSource &store, uint64_t offset, unsigned char *bytes, size_t length) {
  size_t count = 0;
  return store.ReadAt(offset, bytes, length, &count) && count == length;
}

uint64_t IndexPageOf(uint32_t bucket) {
  return (kStoreIndexOffset + uint64_t(bucket) * kStoreIndexRecordSize) / kPage;
}

// Marks the run of records [first, end) breached.
void MarkRun(std::vector<AccountRecord> &records, size_t first, size_t end, uint64_t *breached) {
  for (size_t i = first; i < end; ++i) {
    if (!(records[i].flags & kAccountBreached)) ++*breached;
    records[i].flags |= kAccountBreached;
  }
}

size_t RunEnd(const std::vector<AccountRecord> &records, size_t first) {
  size_t end = first + 1;
  while (end < records.size() && records[end].hash == records[first].hash) ++end;
  return end;
}

// The pass's parts, of at least 2^16 entries (1 MiB) each: a small store is read at once.
std::vector<std::pair<uint64_t, uint64_t>> PassParts(const StoreLayout &layout) {
  const size_t parts =
      size_t(std::max<uint64_t>(1, std::min<uint64_t>(WorkerCount(), layout.entries >> 16)));
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (size_t p = 0; p < parts; ++p) {
    ranges.push_back({layout.entries / parts * p,
                      p + 1 == parts ? layout.entries : layout.entries / parts * (p + 1)});
  }
  return ranges;
}

// One part of the pass: entries [first_entry, end_entry) merged with the records [next, end)
// whose hashes fall between this part's first entry and the next part's.
struct PassPart {
  uint64_t first_entry, end_entry;
  size_t next, end;
  uint64_t breached = 0;
  HashEntry first, last;  // of the part's entries, for the order across parts
  StoreOutcome outcome = StoreOutcome::kRead;
};

void ReadPart(ListSource &store, const StoreLayout &layout, std::vector<AccountRecord> &records,
              PassPart &part, std::atomic<uint64_t> &done) {
  std::vector<unsigned char> chunk(kPassChunk);
  HashEntry previous = {};
  bool have_previous = false;
  size_t next = part.next;
  for (uint64_t entry = part.first_entry; entry < part.end_entry;) {
    const uint64_t count64 = std::min<uint64_t>(kPassChunk / kStoreHashSize, part.end_entry - entry);
    const size_t count = size_t(count64), length = count * kStoreHashSize;
    if (!ReadExactly(store, layout.entries_offset + entry * kStoreHashSize, chunk.data(), length)) {
      part.outcome = StoreOutcome::kUnreadable;
      break;
    }
    const HashEntry *entries = reinterpret_cast<const HashEntry *>(chunk.data());
    // Ascending, no two equal: what the lookup and this merge both rely on.
    if (!have_previous) part.first = entries[0];
    for (size_t i = 0; i < count; ++i) {
      if (have_previous && !(previous < entries[i])) {
        part.outcome = StoreOutcome::kDamaged;
        break;
      }
      previous = entries[i];
      have_previous = true;
    }
    if (part.outcome != StoreOutcome::kRead) break;
    const HashEntry &last = entries[count - 1];
    while (next < part.end && !(last < records[next].hash)) {
      const size_t end = RunEnd(records, next);
      const HashEntry *found = std::lower_bound(entries, entries + count, records[next].hash);
      if (found != entries + count && *found == records[next].hash) {
        MarkRun(records, next, end, &part.breached);
      }
      next = end;
    }
    entry += count64;
    done += length;
  }
  part.last = previous;
  WipeBytes(&chunk);
  WipeBytes(&previous, sizeof previous);
}

// The pass, cut into parts of the entries read and merged on every core: the records are
// shared out by the first entry of each part, which a small read gives before the parts start.
StoreOutcome ReadInOnePass(ListSource &store, std::vector<AccountRecord> &records,
                           StoreAudit *audit, const StoreProgress &progress) {
  const StoreLayout &layout = audit->layout;
  const uint64_t total = layout.entries * kStoreHashSize;
  const std::vector<std::pair<uint64_t, uint64_t>> ranges = PassParts(layout);
  const size_t parts = ranges.size();
  std::vector<PassPart> pass(parts);
  for (size_t p = 0; p < parts; ++p) {
    pass[p].first_entry = ranges[p].first;
    pass[p].end_entry = ranges[p].second;
    pass[p].next = 0;
    if (p > 0) {
      HashEntry first;
      if (!ReadExactly(store, layout.entries_offset + pass[p].first_entry * kStoreHashSize,
                       first.bytes, sizeof first.bytes)) {
        return StoreOutcome::kUnreadable;
      }
      pass[p].next = size_t(
          std::lower_bound(records.begin(), records.end(), first,
                           [](const AccountRecord &r, const HashEntry &h) { return r.hash < h; }) -
          records.begin());
      WipeBytes(&first, sizeof first);
      pass[p - 1].end = pass[p].next;
    }
  }
  pass[parts - 1].end = records.size();
  std::atomic<uint64_t> done(0);
  std::mutex lock;
  std::condition_variable ended;
  size_t running = parts;
  InParallel(parts + 1, [&](size_t p) {
    if (p < parts) {
      ReadPart(store, layout, records, pass[p], done);
      std::lock_guard<std::mutex> hold(lock);
      --running;
      ended.notify_one();
      return;
    }
    // The caller's thread redraws the progress while the parts run.
    std::unique_lock<std::mutex> hold(lock);
    while (!ended.wait_for(hold, std::chrono::milliseconds(250), [&] { return running == 0; })) {
      progress(done.load(), total);
    }
  });
  progress(done.load(), total);
  audit->bytes_read += done.load();
  for (size_t p = 0; p < parts; ++p) {
    if (pass[p].outcome != StoreOutcome::kRead) return pass[p].outcome;
    // Each part's first entry above the last one's last.
    if (p > 0 && !(pass[p - 1].last < pass[p].first)) return StoreOutcome::kDamaged;
    audit->breached += pass[p].breached;
  }
  return StoreOutcome::kRead;
}

// Each distinct bucket of the records: its index record, then its entries.
StoreOutcome ReadByBucket(ListSource &store, std::vector<AccountRecord> &records,
                          StoreAudit *audit,
                          const std::function<void(uint64_t, uint64_t)> &progress) {
  const StoreLayout &layout = audit->layout;
  const uint64_t total = audit->plan.bucket_bytes;
  const uint64_t index_end =
      kStoreIndexOffset + (uint64_t(kStoreIndexRecordSize) << layout.index_bits);
  unsigned char page[kStorePageSize];
  uint64_t page_number = 0;  // of the index page in page[]; 0 is the header's, never an index's
  std::vector<unsigned char> piece;
  StoreOutcome outcome = StoreOutcome::kRead;
  size_t next = 0;
  while (next < records.size() && outcome == StoreOutcome::kRead) {
    const uint32_t bucket_number = StoreIndexRecordOf(records[next].hash.bytes, layout.index_bits);
    size_t bucket_end = next;
    while (bucket_end < records.size() &&
           StoreIndexRecordOf(records[bucket_end].hash.bytes, layout.index_bits) == bucket_number) {
      ++bucket_end;
    }
    if (IndexPageOf(bucket_number) != page_number) {
      page_number = IndexPageOf(bucket_number);
      const uint64_t offset = page_number * kPage;
      const size_t length = size_t(std::min<uint64_t>(kPage, index_end - offset));
      if (!ReadExactly(store, offset, page, length)) {
        outcome = StoreOutcome::kUnreadable;
        break;
      }
      audit->bytes_read += kPage;
    }
    StoreBucket bucket;
    const uint64_t record_offset =
        kStoreIndexOffset + uint64_t(bucket_number) * kStoreIndexRecordSize;
    if (!DecodeStoreIndexRecord(page + record_offset % kPage, layout, bucket)) {
      outcome = StoreOutcome::kDamaged;
      break;
    }
    audit->bytes_read += PagesTouched(layout.entries_offset + bucket.first * kStoreHashSize,
                                      (bucket.end - bucket.first) * kStoreHashSize);
    size_t at = next;  // the records of this bucket not yet settled
    const unsigned char *previous = nullptr;
    unsigned char previous_bytes[kStoreHashSize];
    for (uint64_t first = bucket.first; first < bucket.end && outcome == StoreOutcome::kRead;) {
      const uint64_t count = std::min<uint64_t>(kBucketPiece, bucket.end - first);
      piece.resize(size_t(count * kStoreHashSize));
      if (!ReadExactly(store, layout.entries_offset + first * kStoreHashSize, piece.data(),
                       piece.size())) {
        outcome = StoreOutcome::kUnreadable;
        break;
      }
      const unsigned char *entries = piece.data();
      for (uint64_t i = 0; i < count; ++i) {
        const unsigned char *entry = entries + i * kStoreHashSize;
        if ((previous != nullptr && CompareStoreHashes(previous, entry) >= 0) ||
            StoreIndexRecordOf(entry, layout.index_bits) != bucket_number) {
          outcome = StoreOutcome::kDamaged;
          break;
        }
        memcpy(previous_bytes, entry, kStoreHashSize);
        previous = previous_bytes;
      }
      if (outcome != StoreOutcome::kRead) break;
      const unsigned char *last = entries + (count - 1) * kStoreHashSize;
      while (at < bucket_end && CompareStoreHashes(records[at].hash.bytes, last) <= 0) {
        const size_t end = RunEnd(records, at);
        // Binary search of the piece, by the store's own order.
        uint64_t low = 0, high = count;
        while (low < high) {
          const uint64_t middle = low + (high - low) / 2;
          if (CompareStoreHashes(entries + middle * kStoreHashSize, records[at].hash.bytes) < 0) {
            low = middle + 1;
          } else {
            high = middle;
          }
        }
        if (low < count &&
            CompareStoreHashes(entries + low * kStoreHashSize, records[at].hash.bytes) == 0) {
          MarkRun(records, at, end, &audit->breached);
        }
        at = end;
      }
      first += count;
    }
    WipeBytes(previous_bytes, sizeof previous_bytes);
    next = bucket_end;
    progress(std::min(audit->bytes_read, total), total);
  }
  WipeBytes(page, sizeof page);
  WipeBytes(&piece);
  return outcome;
}

}  // namespace

StoreReadPlan PlanStoreRead(const StoreLayout &layout, const std::vector<AccountRecord> &records) {
  StoreReadPlan plan = {};
  plan.pass_bytes = layout.entries * kStoreHashSize;
  uint64_t index_pages = 0, last_page = 0;
  bool any = false;
  uint32_t last_bucket = 0;
  for (const AccountRecord &record : records) {
    const uint32_t bucket = StoreIndexRecordOf(record.hash.bytes, layout.index_bits);
    if (any && bucket == last_bucket) continue;
    ++plan.buckets;
    if (!any || IndexPageOf(bucket) != last_page) ++index_pages;
    last_page = IndexPageOf(bucket);
    last_bucket = bucket;
    any = true;
  }
  // A bucket of a random corpus holds about N / 2^B entries: a page, and the rest of its bytes.
  const uint64_t bucket_entries_bytes = (layout.entries >> layout.index_bits) * kStoreHashSize;
  plan.bucket_bytes = index_pages * kPage + plan.buckets * (kPage + bucket_entries_bytes);
  plan.way = plan.pass_bytes <= plan.bucket_bytes ? StoreReadWay::kPass : StoreReadWay::kBuckets;
  return plan;
}

StoreOutcome ReadStoreHeader(ListSource &store, StoreAudit *audit) {
  uint64_t size = 0;
  StoreHeaderFields header;
  if (!store.Size(&size) || !ReadStoreHeaderFields(store, size, &header)) {
    return StoreOutcome::kUnreadable;
  }
  audit->layout = header.layout;
  audit->problem = header.problem();
  switch (header.check) {
    case kHeaderUsable: break;
    case kHeaderNotAStore: return StoreOutcome::kNotAStore;
    case kHeaderOldFormat: return StoreOutcome::kOldFormat;
    case kHeaderDamaged: return StoreOutcome::kDamaged;
  }
  // An audit-only store still holds the breached passwords' hashes.
  audit->audit_only = audit->layout.mode == kStoreModeAudit;
  return StoreOutcome::kRead;
}

StoreOutcome ReadStoreEntries(ListSource &store, std::vector<AccountRecord> &records,
                              StoreAudit *audit, const StoreProgress &progress,
                              const StoreReadWay *forced) {
  audit->plan = PlanStoreRead(audit->layout, records);
  if (forced != nullptr) audit->plan.way = *forced;
  if (records.empty()) return StoreOutcome::kRead;
  const StoreOutcome outcome = audit->plan.way == StoreReadWay::kPass
                                   ? ReadInOnePass(store, records, audit, progress)
                                   : ReadByBucket(store, records, audit, progress);
  if (outcome == StoreOutcome::kDamaged) {
    audit->problem = std::string("damaged: an index record or the order of its entries is wrong; ") +
                     kStoreBuildAgain;
  }
  return outcome;
}

StoreOutcome AuditStore(ListSource &store, std::vector<AccountRecord> &records, StoreAudit *audit,
                        const StoreProgress &progress, const StoreReadWay *forced) {
  const StoreOutcome header = ReadStoreHeader(store, audit);
  if (header != StoreOutcome::kRead) return header;
  return ReadStoreEntries(store, records, audit, progress, forced);
}

PassForecast::PassForecast(const StoreLayout &layout)
    : layout_(layout),
      buckets_(((size_t(1) << layout.index_bits) + 63) / 64),
      pages_((size_t(IndexPageOf((uint32_t(1) << layout.index_bits) - 1)) + 64) / 64),
      pass_bytes_(layout.entries * kStoreHashSize) {}

bool PassForecast::Add(const HashEntry &hash) {
  if (certain_) return false;
  const uint32_t bucket = StoreIndexRecordOf(hash.bytes, layout_.index_bits);
  uint64_t &bucket_word = buckets_[bucket / 64];
  const uint64_t bucket_bit = uint64_t(1) << (bucket % 64);
  if (bucket_word & bucket_bit) return false;
  bucket_word |= bucket_bit;
  // As PlanStoreRead counts: a page and the bucket's bytes, and each index page once.
  bucket_bytes_ += kPage + (layout_.entries >> layout_.index_bits) * kStoreHashSize;
  const uint64_t page = IndexPageOf(bucket);
  uint64_t &page_word = pages_[page / 64];
  const uint64_t page_bit = uint64_t(1) << (page % 64);
  if (!(page_word & page_bit)) {
    page_word |= page_bit;
    bucket_bytes_ += kPage;
  }
  certain_ = bucket_bytes_ >= pass_bytes_;
  return certain_;
}

std::vector<StoreRange> PassReadAhead(const StoreLayout &layout) {
  const uint64_t kMost = uint64_t(128) << 20;
  std::vector<StoreRange> ranges;
  for (const auto &part : PassParts(layout)) {
    const uint64_t length = std::min(kMost, (part.second - part.first) * kStoreHashSize);
    ranges.push_back({layout.entries_offset + part.first * kStoreHashSize, length});
  }
  return ranges;
}
