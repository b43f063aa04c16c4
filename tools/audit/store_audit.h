// The accounts' hashes against the breached-password store, through the store's own library
// (hashes/store). The store is read in whichever of two ways reads fewer bytes for the counts at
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

#include "hashes/store/store_format.h"
#include "tools/audit/accounts.h"
#include "tools/lint/word_list.h"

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
  // (hashes/store/store_problem.h): "damaged: ...", "a store of format version 1 ...".
  std::string problem;
};

using StoreProgress = std::function<void(uint64_t done, uint64_t total)>;

// Reads the header, plans, reads the store and marks kAccountBreached on the sorted records
// whose hash it holds. progress(done, total) follows the bytes read. forced, for the tests of
// both ways: read that way whatever the plan says.
StoreOutcome AuditStore(ListSource &store, std::vector<AccountRecord> &records, StoreAudit *audit,
                        const StoreProgress &progress, const StoreReadWay *forced = nullptr);
