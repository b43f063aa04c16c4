// The accounts an audit reads, compact enough for 10^7 of them in well under 1 GiB: each a
// 32-byte record (its NT hash, where its name is, the findings so far), the names in one arena
// of fixed blocks that never move. Records are gathered in chunks and put together once, at their
// final size, so that no growth ever holds two copies; then sorted by hash (each first byte's
// run on its own core) for the store's pass, the word lists and the shared groups, and back into
// the order read for the report, once the hashes are wiped.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/audit/export_line.h"
#include "hash_store/hash_entry.h"

// The findings and marks of a record.
enum AccountFlag : uint8_t {
  kAccountDisabled = 1 << 0,
  kAccountComputer = 1 << 1,
  kAccountLm = 1 << 2,
  kAccountEmpty = 1 << 3,
  kAccountOwnName = 1 << 4,
  kAccountBreached = 1 << 5,
};

const uint16_t kRecordCurrent = 0xFFFF;

struct AccountRecord {
  HashEntry hash;
  uint32_t name;      // where the name is in the arena
  uint32_t sequence;  // the order read, from 0
  uint32_t group;     // shared group, numbered from 1 largest first; 0 none
  uint8_t flags;      // AccountFlag
  uint8_t list;       // 1 + the index of the first word list that holds the password; 0 none
  uint16_t history;   // N of _historyN (at most 9999), or kRecordCurrent
};
static_assert(sizeof(AccountRecord) == 32, "a record stays 32 bytes");

class AccountTable {
 public:
  AccountTable() = default;
  ~AccountTable();  // wipes the hashes that are left
  AccountTable(const AccountTable &) = delete;
  AccountTable &operator=(const AccountTable &) = delete;

  // Takes an account, its name converted to UTF-8 and its empty finding made now. False when the
  // table is full (2^32 accounts or 4 GiB of names).
  bool Add(const ExportAccount &account);
  // Puts the records together, marks the accounts whose password is their own name, and sorts
  // the records by hash; Add is not called after it. Both on every core.
  void Seal();
  // Marks the groups of current passwords that share a hash (sorted by hash), numbered largest
  // first; returns the number of groups.
  uint32_t MarkSharedGroups();
  // Wipes every hash and puts the records back in the order read (in place: each record moved
  // straight to its place).
  void WipeHashes();

  std::vector<AccountRecord> &records() { return records_; }
  const std::vector<AccountRecord> &records() const { return records_; }
  size_t size() const { return size_; }
  // The name as UTF-8.
  std::string Name(const AccountRecord &record) const;

 private:
  static const size_t kChunkRecords = 65536;
  static const size_t kBlockBytes = size_t(1) << 20;
  static const size_t kMaxBlocks = 4096;  // offsets are 32 bits

  bool AddName(const std::string &name, uint32_t *offset);
  void MarkOwnNames();
  void SortByHash();

  std::vector<std::vector<AccountRecord>> chunks_;
  std::vector<AccountRecord> records_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = kBlockBytes;
  size_t size_ = 0;
  bool hashes_wiped_ = false;
};

// The first record of each run of equal hashes, in sorted records: for each distinct hash,
// [first, end).
template <typename Visit>
void ForEachDistinctHash(const std::vector<AccountRecord> &records, Visit visit) {
  size_t first = 0;
  while (first < records.size()) {
    size_t end = first + 1;
    while (end < records.size() && records[end].hash == records[first].hash) ++end;
    visit(first, end);
    first = end;
  }
}
