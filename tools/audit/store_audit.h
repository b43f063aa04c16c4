// The accounts' hashes against the breached-password store, through the store's own library
// (hash_store). The store is read in whichever of two ways reads fewer bytes for the counts at
// hand, counted in the 4 KiB pages that a read touches:
//   bucket by bucket  the account hashes sorted, each distinct bucket's index record and entries
//                     read once: an index page per distinct page, and for each distinct bucket
//                     the pages of about N / 2^B entries;
//   one pass          the entries read from first to last (16 × N bytes), merged with the sorted
//                     hashes.
// Either way every entry read is checked to follow the one before it (and to belong to its
// bucket), so that a damaged store is said, not read wrong.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "hash_store/store_format.h"
#include "tools/audit/accounts.h"
#include "tools/word_list/word_list.h"

enum class StoreReadWay { kBuckets, kPass };

struct StoreReadPlan {
  StoreReadWay way;
  uint64_t bucket_bytes;  // what reading bucket by bucket would read
  uint64_t pass_bytes;    // what one pass reads
  uint64_t buckets;       // distinct buckets of the account hashes
};

// The plan for a store of this layout and these sorted records.
StoreReadPlan PlanStoreRead(const StoreLayout &layout, const std::vector<AccountRecord> &records);

enum class StoreOutcome {
  kRead,
  kNotAStore,  // the signature, format version or hash kind
  kOldFormat,  // a store of the format earlier Lexsieves built
  kDamaged,    // the header, an index record or the order of the entries
  kUnreadable, // a read failed
};

struct StoreAudit {
  StoreLayout layout = {};
  StoreReadPlan plan = {};
  uint64_t bytes_read = 0;  // in pages touched, as the plan counts them
  uint64_t breached = 0;    // records marked
  bool audit_only = false;  // the store's mode: the package only logs what it would refuse
  // For any outcome but kRead and kUnreadable, what is wrong, in the store's own words
  // (hash_store/store_problem.h): "damaged: ...", "a store of format version 1 ...".
  std::string problem;
};

using StoreProgress = std::function<void(uint64_t done, uint64_t total)>;

// Reads the header and checks it against the file's size: kRead with audit->layout, or what is
// wrong with audit->problem. Before the exports are read, so that an unusable store is said at
// once.
StoreOutcome ReadStoreHeader(ListSource &store, StoreAudit *audit);

// Plans with the header read, reads the store and marks kAccountBreached on the sorted records
// whose hash it holds. progress(done, total) follows the bytes read. forced, for the tests of
// both ways: read that way whatever the plan says.
StoreOutcome ReadStoreEntries(ListSource &store, std::vector<AccountRecord> &records,
                              StoreAudit *audit, const StoreProgress &progress,
                              const StoreReadWay *forced = nullptr);

// Both of the above.
StoreOutcome AuditStore(ListSource &store, std::vector<AccountRecord> &records, StoreAudit *audit,
                        const StoreProgress &progress, const StoreReadWay *forced = nullptr);

// While the exports are read: whether the pass is sure already to read fewer bytes than going
// bucket by bucket, whatever accounts are still to come (the buckets' count only grows). From
// then on the pass's first pages may be read ahead while the rest of the exports is parsed.
class PassForecast {
 public:
  explicit PassForecast(const StoreLayout &layout);
  // Notes an account's hash; true once, at the hash from which the pass is certain.
  bool Add(const HashEntry &hash);

 private:
  StoreLayout layout_;
  std::vector<uint64_t> buckets_, pages_;  // bitmaps: met so far
  uint64_t bucket_bytes_ = 0, pass_bytes_;
  bool certain_ = false;
};

// The ranges of the file the pass reads first, one at the start of each of its parts, at most
// 128 MiB each: what is worth asking the system to read ahead.
struct StoreRange {
  uint64_t offset, length;
};
std::vector<StoreRange> PassReadAhead(const StoreLayout &layout);
