/*
 * Decides whether a file's header can be relied on and turns a hash into the range of entries to
 * search. A reader calls CheckStoreHeader first; the StoreLayout it fills supplies the bit count
 * for StoreIndexRecordOf and the entry limit for DecodeStoreIndexRecord. CompareStoreHashes gives
 * the order the entries are sorted in. No state is kept between calls.
 */
#include "hashes/store/store_format.h"

const unsigned char kStoreSignature[8] = {'L', 'X', 'S', 'H', 'A', 'S', 'H', '1'};

StoreHeaderCheck CheckStoreHeader(const unsigned char *fields, uint32_t fields_size,
                                  uint64_t file_size, StoreLayout &layout) {
  if (fields_size > file_size || fields_size > kStoreHeaderFieldsSize) return kHeaderDamaged;
  if (fields_size < sizeof kStoreSignature) return kHeaderNotAStore;
  for (uint32_t i = 0; i < sizeof kStoreSignature; ++i) {
    if (fields[kFieldSignature + i] != kStoreSignature[i]) return kHeaderNotAStore;
  }
  // The signature is there: from here on, what is missing or wrong is damage.
  if (fields_size < kFieldHashKind + 4) return kHeaderDamaged;
  if (LoadStoreU32(fields + kFieldVersion) != kStoreFormatVersion ||
      LoadStoreU32(fields + kFieldHashKind) != kStoreHashKindNt) {
    return kHeaderNotAStore;
  }
  if (fields_size < kStoreHeaderFieldsSize || file_size < kStoreHeaderSize) return kHeaderDamaged;
  const uint64_t entries = LoadStoreU64(fields + kFieldEntryCount);
  const uint32_t bits = LoadStoreU32(fields + kFieldIndexBits);
  // The limits come before the arithmetic: with at most 2^32 entries of 16 bytes and at most 26
  // index bits, neither the shift in StoreEntriesOffset nor the size computed below can overflow
  // 64 bits.
  if (entries > kStoreMaxEntries || bits > kStoreMaxIndexBits) return kHeaderDamaged;
  const uint64_t entries_offset = StoreEntriesOffset(bits);
  if (LoadStoreU64(fields + kFieldIndexOffset) != kStoreIndexOffset ||
      LoadStoreU64(fields + kFieldEntriesOffset) != entries_offset ||
      file_size != entries_offset + entries * kStoreHashSize) {
    return kHeaderDamaged;
  }
  layout.entries = entries;
  layout.index_bits = bits;
  layout.entries_offset = entries_offset;
  return kHeaderUsable;
}

uint32_t StoreIndexRecordOf(const unsigned char *hash, uint32_t index_bits) {
  // Loading big-endian makes the record number rise with the hash's byte order, so a bucket is one
  // unbroken run of the sorted entries. With B = 4, a hash starting with byte A7 gives record 10.
  const uint32_t top = uint32_t(hash[0]) << 24 | uint32_t(hash[1]) << 16 | uint32_t(hash[2]) << 8 |
                       uint32_t(hash[3]);
  // A shift by 32 is undefined: B = 0 is the one bucket.
  return index_bits == 0 ? 0 : top >> (32 - index_bits);
}

bool DecodeStoreIndexRecord(const unsigned char *record, const StoreLayout &layout,
                            StoreBucket &bucket) {
  bucket.first = LoadStoreU64(record);
  bucket.end = LoadStoreU64(record + 8);
  return bucket.first <= bucket.end && bucket.end <= layout.entries;
}

int CompareStoreHashes(const unsigned char *left, const unsigned char *right) {
  for (uint32_t i = 0; i < kStoreHashSize; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}
