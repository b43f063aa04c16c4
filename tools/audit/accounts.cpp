#include "tools/audit/accounts.h"

#include <string.h>

#include <algorithm>

#include "tools/audit/parallel.h"
#include "tools/common/wipe.h"

AccountTable::~AccountTable() {
  for (std::vector<AccountRecord> &chunk : chunks_) WipeBytes(&chunk);
  if (!hashes_wiped_) WipeBytes(&records_);
}

bool AccountTable::AddName(const std::string &name, uint32_t *offset) {
  const size_t needed = 2 + name.size();
  if (block_used_ + needed > kBlockBytes) {
    if (blocks_.size() == kMaxBlocks) return false;
    blocks_.emplace_back(new char[kBlockBytes]);
    block_used_ = 0;
  }
  char *at = blocks_.back().get() + block_used_;
  at[0] = char(name.size() & 0xFF);
  at[1] = char(name.size() >> 8);
  memcpy(at + 2, name.data(), name.size());
  *offset = uint32_t((blocks_.size() - 1) * kBlockBytes + block_used_);
  block_used_ += needed;
  return true;
}

std::string AccountTable::Name(const AccountRecord &record) const {
  const char *at = blocks_[record.name / kBlockBytes].get() + record.name % kBlockBytes;
  const size_t length = size_t(static_cast<unsigned char>(at[0])) |
                        size_t(static_cast<unsigned char>(at[1])) << 8;
  return std::string(at + 2, length);
}

bool AccountTable::Add(const ExportAccount &account) {
  if (size_ == UINT32_MAX) return false;
  AccountRecord record = {};
  const std::string name = NameAsUtf8(account.name, account.name_length);
  if (!AddName(name, &record.name)) return false;
  record.hash = account.nt;
  record.sequence = uint32_t(size_);
  record.history = account.history == kCurrentPassword ? kRecordCurrent
                                                        : uint16_t(std::min<uint32_t>(account.history, 9999));
  if (account.disabled) record.flags |= kAccountDisabled;
  if (account.computer) record.flags |= kAccountComputer;
  if (account.lm) record.flags |= kAccountLm;
  if (account.nt == EmptyPasswordHash()) record.flags |= kAccountEmpty;
  if (chunks_.empty() || chunks_.back().size() == kChunkRecords) {
    chunks_.emplace_back();
    chunks_.back().reserve(kChunkRecords);
  }
  chunks_.back().push_back(record);
  WipeBytes(&record.hash, sizeof record.hash);
  ++size_;
  return true;
}

void AccountTable::Seal() {
  records_.reserve(size_);
  for (std::vector<AccountRecord> &chunk : chunks_) {
    records_.insert(records_.end(), chunk.begin(), chunk.end());
    WipeBytes(&chunk);
    std::vector<AccountRecord>().swap(chunk);
  }
  chunks_.clear();
  MarkOwnNames();
  SortByHash();
}

void AccountTable::MarkOwnNames() {
  const size_t parts = records_.size() < 4096 ? 1 : WorkerCount();
  InParallel(parts, [&](size_t part) {
    size_t first, end;
    PartOf(records_.size(), parts, part, &first, &end);
    for (size_t i = first; i < end; ++i) {
      const std::string name = Name(records_[i]);
      // The user part, after the domain's backslash (one byte in UTF-8 as in the export).
      const size_t slash = name.rfind('\\');
      const std::string user = slash == std::string::npos ? name : name.substr(slash + 1);
      HashEntry as_written, lower_case;
      if (OwnNameHashes(user, &as_written, &lower_case) &&
          (records_[i].hash == as_written || records_[i].hash == lower_case)) {
        records_[i].flags |= kAccountOwnName;
      }
      WipeBytes(&as_written, sizeof as_written);
      WipeBytes(&lower_case, sizeof lower_case);
    }
  });
}

namespace {

// Moves the records in place into 256 runs by run(record), from 0 to 255 and never decreasing
// along the order wanted (the "American flag" pass: each record swapped straight into the next
// free place of its run); starts gets where each run begins, starts[256] the end.
template <typename Run>
void IntoRuns(std::vector<AccountRecord> &records, Run run, size_t starts[257]) {
  for (size_t byte = 0; byte <= 256; ++byte) starts[byte] = 0;
  for (const AccountRecord &record : records) ++starts[run(record) + 1];
  for (int byte = 0; byte < 256; ++byte) starts[byte + 1] += starts[byte];
  size_t next[256];
  for (int byte = 0; byte < 256; ++byte) next[byte] = starts[byte];
  for (size_t byte = 0; byte < 256; ++byte) {
    while (next[byte] < starts[byte + 1]) {
      AccountRecord &record = records[next[byte]];
      const size_t home = run(record);
      if (home == byte) {
        ++next[byte];
      } else {
        std::swap(record, records[next[home]++]);
      }
    }
  }
}

// Each of the 256 runs handed to work(first, end), the runs shared among the cores.
void EachRun(std::vector<AccountRecord> &records, const size_t starts[257],
             const std::function<void(size_t first, size_t end)> &work) {
  const size_t parts = records.size() < 4096 ? 1 : WorkerCount();
  InParallel(parts, [&](size_t part) {
    for (size_t byte = part; byte < 256; byte += parts) work(starts[byte], starts[byte + 1]);
  });
}

}  // namespace

// By hash, then in the order read: runs by the hash's first byte (uniform for NT hashes), each
// sorted on its own.
void AccountTable::SortByHash() {
  size_t starts[257];
  IntoRuns(records_, [](const AccountRecord &record) { return size_t(record.hash.bytes[0]); },
           starts);
  EachRun(records_, starts, [&](size_t first, size_t end) {
    std::sort(records_.begin() + long(first), records_.begin() + long(end),
              [](const AccountRecord &left, const AccountRecord &right) {
                if (left.hash != right.hash) return left.hash < right.hash;
                return left.sequence < right.sequence;
              });
  });
}

uint32_t AccountTable::MarkSharedGroups() {
  struct Group {
    size_t first, end, members;
    uint32_t first_sequence;
  };
  std::vector<Group> groups;
  ForEachDistinctHash(records_, [&](size_t first, size_t end) {
    size_t members = 0;
    uint32_t first_sequence = UINT32_MAX;
    for (size_t i = first; i < end; ++i) {
      if (records_[i].history != kRecordCurrent) continue;
      ++members;
      first_sequence = std::min(first_sequence, records_[i].sequence);
    }
    if (members >= 2) groups.push_back({first, end, members, first_sequence});
  });
  // Largest first; among groups of one size, the one met first in the exports first.
  std::sort(groups.begin(), groups.end(), [](const Group &left, const Group &right) {
    if (left.members != right.members) return left.members > right.members;
    return left.first_sequence < right.first_sequence;
  });
  for (size_t number = 0; number < groups.size(); ++number) {
    for (size_t i = groups[number].first; i < groups[number].end; ++i) {
      if (records_[i].history == kRecordCurrent) records_[i].group = uint32_t(number + 1);
    }
  }
  return uint32_t(groups.size());
}

void AccountTable::WipeHashes() {
  for (AccountRecord &record : records_) WipeBytes(&record.hash, sizeof record.hash);
  hashes_wiped_ = true;
  // The sequences are 0 to size - 1: runs by the sequence's place among them, then within each
  // run (small enough for the cache) each swap puts one record at its place for good.
  const uint64_t count = records_.size();
  if (count == 0) return;
  size_t starts[257];
  IntoRuns(records_,
           [count](const AccountRecord &record) { return size_t(uint64_t(record.sequence) * 256 / count); },
           starts);
  EachRun(records_, starts, [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      while (records_[i].sequence != i) std::swap(records_[i], records_[records_[i].sequence]);
    }
  });
}
