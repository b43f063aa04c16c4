/*
 * Builds in memory the stores that the lookup tests read. The one-argument WriteStore chooses the
 * index bits from the number of distinct hashes and passes on to the other, which takes whatever
 * bits a test asks for. Index and entries come from the same sorted vector, so a record's
 * positions match the entries' order.
 */
#include "hashes/tests/store_writer.h"

#include <algorithm>

// Writes the low byte first, as LoadStoreU32 reads it. The vector does not grow: offset + 4 must
// lie within it.
void PutStoreU32(std::vector<unsigned char> &store, uint64_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) store[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutStoreU64(std::vector<unsigned char> &store, uint64_t offset, uint64_t value) {
  PutStoreU32(store, offset, static_cast<uint32_t>(value));
  PutStoreU32(store, offset + 4, static_cast<uint32_t>(value >> 32));
}

std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes) {
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  const uint32_t bits = StoreIndexBitsFor(hashes.size());
  // The bits are computed in a statement of their own, before the vector is moved from.
  return WriteStore(std::move(hashes), bits);
}

std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes, uint32_t index_bits) {
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  const uint64_t entries_offset = StoreEntriesOffset(index_bits);
  // Zero filling covers the reserved bytes, the gap up to the entries' page and the header fields
  // not set below.
  std::vector<unsigned char> store(entries_offset + hashes.size() * kStoreHashSize, 0);
  std::copy(kStoreSignature, kStoreSignature + sizeof kStoreSignature, store.begin());
  PutStoreU32(store, kFieldVersion, kStoreFormatVersion);
  PutStoreU32(store, kFieldHashKind, kStoreHashKindNt);
  PutStoreU64(store, kFieldEntryCount, hashes.size());
  PutStoreU32(store, kFieldIndexBits, index_bits);
  PutStoreU64(store, kFieldIndexOffset, kStoreIndexOffset);
  PutStoreU64(store, kFieldEntriesOffset, entries_offset);

  uint64_t position = 0;
  const uint64_t records = uint64_t(1) << index_bits;
  for (uint64_t record = 0; record < records; ++record) {
    const uint64_t first = position;
    // Sorted hashes have rising record numbers, so one pass fills the index. With one bit, hashes
    // starting 10, 20 and 90 give [0, 2) and [2, 3); a record without hashes gets first equal to
    // end.
    while (position < hashes.size() &&
           StoreIndexRecordOf(hashes[position].data(), index_bits) == record) {
      ++position;
    }
    PutStoreU64(store, kStoreIndexOffset + record * kStoreIndexRecordSize, first);
    PutStoreU64(store, kStoreIndexOffset + record * kStoreIndexRecordSize + 8, position);
  }
  for (size_t i = 0; i < hashes.size(); ++i) {
    std::copy(hashes[i].begin(), hashes[i].end(), store.begin() + entries_offset + i * 16);
  }
  return store;
}
