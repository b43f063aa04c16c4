/*
 * Checks a store as a stream, holding no more of it than the header and one 16-byte unit. Add uses
 * the position to cut the bytes into header, index records, padding and entries. The index arrives
 * before the entries it describes, so Record digests the stored records, Entry later rebuilds the
 * records the entries imply, and Finish compares the two digests. The first problem is kept and
 * stops the check.
 */
#include "hash_store/store_check.h"

#include <string.h>

#include <algorithm>

#include "hash_store/hash_text.h"
#include "hash_store/store_header.h"
#include "tools/common/counts.h"

namespace {

const uint32_t kUnit = 16;  // a record and an entry alike; every region starts at a multiple

void StoreU64(unsigned char *at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// header_ starts as zeros because Finish may have it judged when partly filled.
StoreChecker::StoreChecker(uint64_t file_size) : file_size_(file_size), header_() {}

bool StoreChecker::Fail(const std::string &problem) {
  // A later failure never replaces the first message. The result is false in both cases, so
  // callers can return it directly.
  if (problem_.empty()) problem_ = problem;
  return false;
}

bool StoreChecker::Header() {
  // The file's first bytes as they came: a file that ended early is judged by those it held.
  const StoreHeaderFields header = StoreHeaderFieldsOf(header_, position_, file_size_);
  layout_ = header.layout;
  if (!header.usable()) {
    old_format_ = header.check == kHeaderOldFormat;
    return Fail(header.problem());
  }
  const std::string password = header.self_check_password();
  if (password.empty()) {
    return Fail("damaged: the header's self-check password is not 1 to 64 printable characters");
  }
  self_check_ = NtHashOf(std::u16string(password.begin(), password.end()));
  digest_ = header.digest();
  return true;
}

bool StoreChecker::Record(const unsigned char *record) {
  const uint64_t first = LoadStoreU64(record), end = LoadStoreU64(record + 8);
  // Each bucket must begin where the last ended, the first at 0: after a record of 0 to 3, one
  // starting at 4 is refused.
  if (first != previous_end_) {
    return Fail("damaged: index record " + Grouped(record_) + " starts at entry " + Grouped(first) +
                ", where the one before it ends at " + Grouped(previous_end_));
  }
  if (end < first || end > layout_.entries) {
    return Fail("damaged: index record " + Grouped(record_) + " ends at entry " + Grouped(end) +
                ", outside " + Grouped(first) + " to " + Grouped(layout_.entries));
  }
  stored_index_.Update(record, kUnit);
  previous_end_ = end;
  // The increment must happen for each record; on the last one, the end has to be the entry count,
  // or entries would lie outside all buckets.
  if (++record_ == uint64_t(1) << layout_.index_bits && end != layout_.entries) {
    return Fail("damaged: the index ends at entry " + Grouped(end) + " of " +
                Grouped(layout_.entries));
  }
  return true;
}

// Builds the next record in the file's own byte layout, so that its digest can equal that of the
// stored records.
bool StoreChecker::ExpectRecord(uint64_t end) {
  unsigned char record[kUnit];
  StoreU64(record, expected_first_);
  StoreU64(record + 8, end);
  expected_index_.Update(record, kUnit);
  expected_first_ = end;
  ++expected_record_;
  return true;
}

bool StoreChecker::Entry(const HashEntry &entry) {
  // Strictly ascending, so a repeat fails too. The first entry is exempt: previous_ is still
  // zeros, and a hash of all zeros would seem a repeat.
  if (entry_ > 0 && !(previous_ < entry)) {
    return Fail("damaged: entry " + Grouped(entry_) +
                (entry == previous_ ? " repeats the one before it"
                                    : " is below the one before it: the entries are out of "
                                      "order"));
  }
  // Buckets before this entry's end at its number. If entry 0 is in bucket 0 and entry 1 in bucket
  // 3, records 0 to 2 become 0 to 1, 1 to 1 and 1 to 1.
  const uint32_t record = StoreIndexRecordOf(entry.bytes, layout_.index_bits);
  while (expected_record_ < record) ExpectRecord(entry_);
  if (entry == self_check_) self_check_found_ = true;
  entries_.Update(entry.bytes, kUnit);
  previous_ = entry;
  ++entry_;
  return true;
}

bool StoreChecker::Add(const unsigned char *bytes, size_t length) {
  const unsigned char *const limit = bytes + length;
  while (bytes < limit) {
    if (!problem_.empty()) return false;
    // Written as a subtraction bounded by min, so the unsigned numbers cannot wrap: at position 90
    // of 100 with 20 bytes left, 90 exceeds 80 and the check fails.
    if (position_ > file_size_ - std::min<uint64_t>(file_size_, limit - bytes)) {
      return Fail("the file grew while it was read");
    }
    if (position_ < kStoreHeaderSize) {
      const size_t take = size_t(std::min<uint64_t>(limit - bytes, kStoreHeaderSize - position_));
      memcpy(header_ + position_, bytes, take);
      bytes += take;
      position_ += take;
      // Runs as soon as the header is full: the regions below are cut by the layout_ it sets.
      if (position_ == kStoreHeaderSize && !Header()) return false;
      continue;
    }
    const uint64_t index_end = kStoreIndexOffset + (uint64_t(kUnit) << layout_.index_bits);
    if (position_ >= index_end && position_ < layout_.entries_offset) {
      const size_t take =
          size_t(std::min<uint64_t>(limit - bytes, layout_.entries_offset - position_));
      for (size_t i = 0; i < take; ++i) {
        if (bytes[i] != 0) return Fail("damaged: bytes between the index and the entries are not zero");
      }
      bytes += take;
      position_ += take;
      continue;
    }
    // A whole unit from the piece, or what there is of it into part_.
    const unsigned char *unit = bytes;
    // With 10 bytes held over, a piece of 40 gives 6 to complete that unit, then two whole units,
    // and its last 2 wait in part_.
    if (part_length_ > 0 || size_t(limit - bytes) < kUnit) {
      const size_t take = std::min<size_t>(size_t(limit - bytes), kUnit - part_length_);
      memcpy(part_ + part_length_, bytes, take);
      part_length_ += take;
      bytes += take;
      if (part_length_ < kUnit) {
        // Held bytes count as read, which the size checks here and in Finish rely on.
        position_ += take;
        return true;
      }
      unit = part_;
      position_ += take;
      part_length_ = 0;
    } else {
      bytes += kUnit;
      position_ += kUnit;
    }
    // position_ is already past the unit, so the last record ends exactly at index_end; hence <=
    // and not <.
    if (position_ <= index_end) {
      if (!Record(unit)) return false;
    } else {
      HashEntry entry;
      memcpy(entry.bytes, unit, kUnit);
      if (!Entry(entry)) return false;
    }
  }
  return problem_.empty();
}

bool StoreChecker::Finish() {
  if (!problem_.empty()) return false;
  // Header normally fails with a more exact message, which Fail would keep; the general one serves
  // if it does not.
  if (position_ < kStoreHeaderSize) return Header() && Fail("damaged: shorter than its header");
  if (position_ != file_size_) return Fail("the file shrank while it was read");
  while (expected_record_ < uint64_t(1) << layout_.index_bits) ExpectRecord(layout_.entries);
  // Both digests take 16-byte records in the same order, so they agree when the records do, and
  // the index need not be kept in memory.
  if (stored_index_.Finish() != expected_index_.Finish()) {
    return Fail("damaged: the index does not describe the entries");
  }
  if (entries_.Finish() != digest_) {
    return Fail("damaged: the entries' SHA-256 is not the one in the header (entries or header "
                "changed)");
  }
  if (!self_check_found_) {
    return Fail("damaged: the self-check password's hash is not among the entries");
  }
  return true;
}
