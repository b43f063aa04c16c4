#include "tools/audit/accounts.h"

#include <string.h>

#include <algorithm>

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
  // The user part of the name (converted alone: a backslash is the same byte in either reading).
  const std::string user = NameAsUtf8(account.name + account.user_offset,
                                      account.name_length - account.user_offset);
  HashEntry as_written, lower_case;
  if (OwnNameHashes(user, &as_written, &lower_case) &&
      (account.nt == as_written || account.nt == lower_case)) {
    record.flags |= kAccountOwnName;
  }
  WipeBytes(&as_written, sizeof as_written);
  WipeBytes(&lower_case, sizeof lower_case);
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
  std::sort(records_.begin(), records_.end(),
            [](const AccountRecord &left, const AccountRecord &right) {
              if (left.hash != right.hash) return left.hash < right.hash;
              return left.sequence < right.sequence;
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
  std::sort(records_.begin(), records_.end(),
            [](const AccountRecord &left, const AccountRecord &right) {
              return left.sequence < right.sequence;
            });
}
