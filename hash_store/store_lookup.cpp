/*
 * Finds one hash by reads through a callback, with a single stack buffer for everything read. The
 * header gives the layout, the hash's top bits give an index record, and the record gives a bucket
 * of sorted entries. Each step is checked before the next computes an offset from it, and the
 * first failure ends the lookup.
 */
#include "hash_store/store_lookup.h"

namespace {

const uint32_t kWindowEntries = kStoreLookupWindow / kStoreHashSize;

// Binary search of count (<= kWindowEntries) sorted entries read into window.
bool WindowHolds(const unsigned char *window, uint32_t count, const unsigned char *hash) {
  // The hash, if present, is in [low, high). Taking middle + 1 or middle as the new bound shrinks
  // the range each time, so the loop ends.
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int order = CompareStoreHashes(window + middle * kStoreHashSize, hash);
    if (order == 0) return true;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

}  // namespace

StoreLookupResult LookUpStoreHash(StoreRead read, void *context, uint64_t file_size,
                                  const unsigned char *hash, StoreLayout &layout) {
  unsigned char window[kStoreLookupWindow];
  const uint32_t fields_size =
      file_size < kStoreHeaderFieldsSize ? uint32_t(file_size) : kStoreHeaderFieldsSize;
  if (fields_size != 0 && !read(context, 0, window, fields_size)) return kStoreUnreadable;
  switch (CheckStoreHeader(window, fields_size, file_size, layout)) {
    case kHeaderUsable:
      break;
    case kHeaderNotAStore:
      return kStoreNotAStore;
    case kHeaderDamaged:
      return kStoreDamaged;
    case kHeaderOldFormat:
      return kStoreOldFormat;
  }

  // The header has been checked against the file's size: the index and the entries lie inside.
  const uint32_t record = StoreIndexRecordOf(hash, layout.index_bits);
  // This overwrites the header's bytes in window; what is needed of them is in layout by now.
  // Record 3 lies at 4096 + 3 * 16 = 4144.
  if (!read(context, kStoreIndexOffset + uint64_t(record) * kStoreIndexRecordSize, window,
            kStoreIndexRecordSize)) {
    return kStoreUnreadable;
  }
  StoreBucket bucket;
  if (!DecodeStoreIndexRecord(window, layout, bucket)) return kStoreDamaged;

  // A bucket larger than the window is narrowed one probed entry at a time, then read whole.
  uint64_t low = bucket.first, high = bucket.end;
  // A bucket of 1000 entries takes two probes: 500 less than the hash leaves [501, 1000), then 750
  // greater leaves [501, 750), whose 249 entries are 3,984 bytes and fit the window.
  while (high - low > kWindowEntries) {
    const uint64_t middle = low + (high - low) / 2;
    if (!read(context, layout.entries_offset + middle * kStoreHashSize, window, kStoreHashSize)) {
      return kStoreUnreadable;
    }
    const int order = CompareStoreHashes(window, hash);
    if (order == 0) return kHashPresent;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const uint32_t count = uint32_t(high - low);
  // An empty bucket, or one the probes have used up, is an answer and needs no read.
  if (count == 0) return kHashAbsent;
  if (!read(context, layout.entries_offset + low * kStoreHashSize, window,
            count * kStoreHashSize)) {
    return kStoreUnreadable;
  }
  return WindowHolds(window, count, hash) ? kHashPresent : kHashAbsent;
}
