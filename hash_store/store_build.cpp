/*
 * Turns sorted unique hashes into a store file, reading the same sorter at least twice. Counter
 * finds their number and digest; the number fixes the index size and so where the entries start,
 * and the digest yields the self-check password. Writer then merges that password's hash into the
 * stream and fills the entries and the index side by side, each at its own offset. Padding, header
 * and file size come last, since they need the final count and digest.
 */
#include "hash_store/store_build.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "hash_store/store_format.h"
#include "tools/common/counts.h"
#include "hash_store/hash_text.h"

namespace {

const char kSelfCheckPrefix[] = "lexsieve-check-";
const size_t kProgressStep = 1 << 20;  // hashes between two progress calls

// The lowest byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01.
void StoreU32(unsigned char *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
void StoreU64(unsigned char *at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Pass 1: how many unique hashes, and their digest.
class Counter : public EntryConsumer {
 public:
  explicit Counter(const StoreProgress &progress) : progress_(progress) {}
  bool Take(const HashEntry *entries, size_t count) override {
    // The digest runs over the raw bytes in sorted order, so the sizes of the blocks the sorter
    // hands over do not affect it.
    hash_.Update(entries, count * sizeof(HashEntry));
    Advance(count);
    return true;
  }
  void Advance(size_t count) {
    const uint64_t before = unique_ / kProgressStep;
    unique_ += count;
    // The quotient changes when the total crosses a multiple of the step, so a call makes one
    // report at most: going from 1,000,000 to 1,100,000 crosses 1,048,576 and reports.
    if (progress_ && unique_ / kProgressStep != before) progress_(1, unique_, 0);
  }
  uint64_t unique_ = 0;
  Sha256 hash_;

 private:
  // Held by reference: the caller's function must outlive the consumer.
  const StoreProgress &progress_;
};

// Pass 2: the entries at their offset with the self-check hash put in its place, and the index
// records as each bucket closes, each through a buffer written out when full.
class Writer : public EntryConsumer {
 public:
  Writer(StoreOutput &output, uint32_t index_bits, const HashEntry &self_check, uint64_t unique,
         const StoreProgress &progress)
      : output_(output),
        index_bits_(index_bits),
        self_check_(self_check),
        unique_(unique),
        progress_(progress),
        entries_offset_(StoreEntriesOffset(index_bits)) {
    entries_.reserve(kBufferEntries);
    index_.reserve(kBufferEntries);
  }

  bool Take(const HashEntry *entries, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      const HashEntry &entry = entries[i];
      // The first entry not below the self-check hash marks its place. The flag is set even when
      // that entry equals it: the Add below then writes the hash once, and the entries stay
      // strictly ascending.
      if (!self_check_placed_ && !(entry < self_check_)) {
        self_check_placed_ = true;
        if (entry != self_check_ && !Add(self_check_)) return false;
      }
      if (!Add(entry)) return false;
    }
    const uint64_t before = handled_ / kProgressStep;
    // Counts the sorter's hashes without the self-check hash, so that progress ends at unique_ and
    // not one past it.
    handled_ += count;
    if (progress_ && handled_ / kProgressStep != before) progress_(2, handled_, unique_);
    return true;
  }

  // After the last Take: the self-check hash if it is the greatest, the last buckets, the
  // buffers. The entries' count is then position_.
  bool Finish() {
    if (!self_check_placed_ && !Add(self_check_)) return false;
    // Buckets after the last entry still need their records; each is written empty, with first and
    // end both equal to position_.
    const uint64_t records = uint64_t(1) << index_bits_;
    while (bucket_ < records) {
      if (!CloseBucket()) return false;
    }
    // The last flush also feeds the rest of the entries to digest_, so the digest may be finished
    // only after this.
    return FlushEntries() && FlushIndex();
  }

  uint64_t position_ = 0;
  Sha256 digest_;

 private:
  static const size_t kBufferEntries = 1 << 16;

  // Entries must come in ascending order. Buckets before this entry's are closed first, at the
  // current position_: with 2 index bits, a first hash starting with byte 0x80 belongs to record
  // 2, so records 0 and 1 are written as 0 to 0.
  bool Add(const HashEntry &entry) {
    const uint32_t record = StoreIndexRecordOf(entry.bytes, index_bits_);
    while (bucket_ < record) {
      if (!CloseBucket()) return false;
    }
    entries_.push_back(entry);
    ++position_;
    return entries_.size() < kBufferEntries || FlushEntries();
  }

  bool CloseBucket() {
    unsigned char record[16];
    StoreU64(record, bucket_first_);
    // The end is exclusive and becomes the next bucket's first entry, so the records cover the
    // entries without gap or overlap.
    StoreU64(record + 8, position_);
    index_.insert(index_.end(), record, record + sizeof record);
    bucket_first_ = position_;
    ++bucket_;
    // index_ holds bytes, not records, hence the factor.
    return index_.size() < kBufferEntries * sizeof(HashEntry) || FlushIndex();
  }

  bool FlushEntries() {
    const size_t bytes = entries_.size() * sizeof(HashEntry);
    // Hashed as it leaves the buffer, so each entry enters the digest once and in file order.
    digest_.Update(entries_.data(), bytes);
    const bool written = bytes == 0 || output_.WriteAt(entries_offset_ + entries_written_,
                                                       entries_.data(), bytes);
    entries_written_ += bytes;
    entries_.clear();
    return written;
  }

  bool FlushIndex() {
    const bool written =
        index_.empty() ||
        output_.WriteAt(kStoreIndexOffset + index_written_, index_.data(), index_.size());
    index_written_ += index_.size();
    index_.clear();
    return written;
  }

  StoreOutput &output_;
  const uint32_t index_bits_;
  const HashEntry self_check_;
  const uint64_t unique_;
  const StoreProgress &progress_;
  const uint64_t entries_offset_;
  bool self_check_placed_ = false;
  uint64_t handled_ = 0;
  uint64_t bucket_ = 0;        // the index record being filled
  uint64_t bucket_first_ = 0;  // its first entry
  std::vector<HashEntry> entries_;
  std::vector<unsigned char> index_;
  uint64_t entries_written_ = 0, index_written_ = 0;
};

}  // namespace

std::string SelfCheckPassword(const Sha256::Digest &digest) {
  // 15 characters of prefix and 16 hex digits make a password of 31 characters.
  return kSelfCheckPrefix + HexDigest(digest).substr(0, 16);
}

bool BuildStore(HashSorter &sorter, const StoreInputs &inputs, StoreOutput &output,
                const StoreProgress &progress, StoreSummary *summary, std::string *error) {
  Counter counter(progress);
  if (!sorter.Pass(counter)) {
    *error = sorter.error();
    return false;
  }
  // The limit itself is refused too: one place is kept for the self-check hash.
  if (counter.unique_ >= kStoreMaxEntries) {
    *error = "more than " + Grouped(kStoreMaxEntries - 1) +
             " distinct hashes, more than a store holds with its self-check hash";
    return false;
  }
  const std::string password = SelfCheckPassword(counter.hash_.Finish());
  // The password is plain ASCII, so widening each char gives its UTF-16 form.
  const HashEntry self_check = NtHashOf(std::u16string(password.begin(), password.end()));

  // The self-check hash is new but for a chance of about one in 2^128 times the entries; when it
  // is among them after all and the count it leaves wants another index size, the pass is made
  // again with that size.
  uint64_t entries = counter.unique_ + 1;
  // Runs twice at most: a hash already present leaves position_ at unique_ rather than unique_ +
  // 1, and the second round starts from that count and ends with it.
  for (;;) {
    const uint32_t index_bits = StoreIndexBitsFor(entries);
    Writer writer(output, index_bits, self_check, counter.unique_, progress);
    // An empty sorter error means that the output failed.
    if (!sorter.Pass(writer) || !writer.Finish()) {
      *error = sorter.error().empty() ? "cannot write: " + output.error().text : sorter.error();
      return false;
    }
    // Another index size moves the entries' offset, so nothing written in this round can stay
    // where it is.
    if (StoreIndexBitsFor(writer.position_) != index_bits) {
      entries = writer.position_;
      continue;
    }
    // Zeros between the index and the entries, written rather than left to the file system.
    const uint64_t index_end = kStoreIndexOffset + (uint64_t(16) << index_bits);
    const std::vector<unsigned char> zeros(size_t(StoreEntriesOffset(index_bits) - index_end));
    // Starts as zeros, so bytes no field sets, such as those after the password, are the same in
    // each build.
    unsigned char header[kStoreHeaderSize] = {};
    memcpy(header + kFieldSignature, kStoreSignature, sizeof kStoreSignature);
    StoreU32(header + kFieldVersion, kStoreFormatVersion);
    StoreU32(header + kFieldHashKind, kStoreHashKindNt);
    StoreU64(header + kFieldEntryCount, writer.position_);
    StoreU32(header + kFieldIndexBits, index_bits);
    StoreU64(header + kFieldIndexOffset, kStoreIndexOffset);
    StoreU64(header + kFieldEntriesOffset, StoreEntriesOffset(index_bits));
    summary->digest = writer.digest_.Finish();
    memcpy(header + kFieldEntriesDigest, summary->digest.data(), summary->digest.size());
    StoreU32(header + kFieldSelfCheckLength, uint32_t(password.size()));
    memcpy(header + kFieldSelfCheckPassword, password.data(), password.size());
    StoreU64(header + kFieldInputsTime, inputs.time);
    StoreU32(header + kFieldInputFiles, inputs.files);
    StoreU64(header + kFieldHashLines, inputs.hash_lines);
    StoreU64(header + kFieldWordLines, inputs.word_lines);
    // 10 hashes added and 7 unique give 3 duplicates; the self-check hash is in neither number.
    summary->duplicates = sorter.added() - counter.unique_;
    StoreU64(header + kFieldDuplicates, summary->duplicates);
    StoreU64(header + kFieldMalformed, inputs.malformed);
    StoreU64(header + kFieldMinimumCount, inputs.minimum_count);
    StoreU64(header + kFieldBelowMinimum, inputs.below_minimum);
    StoreU32(header + kFieldMode, kStoreModeEnforce);
    // Must follow the other fields, as it is computed over the bytes before it.
    StoreU32(header + kFieldHeaderChecksum, StoreHeaderChecksum(header));
    // The header is written after entries and index, so a run that fails earlier leaves no header
    // from this build. SetSize comes last and cuts off what a first round with a larger index may
    // have left beyond the end.
    if ((!zeros.empty() && !output.WriteAt(index_end, zeros.data(), zeros.size())) ||
        !output.WriteAt(0, header, sizeof header) ||
        !output.SetSize(StoreFileSize(index_bits, writer.position_))) {
      *error = "cannot write: " + output.error().text;
      return false;
    }
    summary->entries = writer.position_;
    summary->index_bits = index_bits;
    summary->self_check = password;
    return true;
  }
}
