#include "hash_store/tests/store_writer.h"

#include <algorithm>

void PutStoreU32(std::vector<unsigned char> &store, uint64_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) store[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutStoreU64(std::vector<unsigned char> &store, uint64_t offset, uint64_t value) {
  PutStoreU32(store, offset, static_cast<uint32_t>(value));
  PutStoreU32(store, offset + 4, static_cast<uint32_t>(value >> 32));
}

void SealStoreHeader(std::vector<unsigned char> &store) {
  PutStoreU32(store, kFieldHeaderChecksum, StoreHeaderChecksum(store.data()));
}

std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes) {
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  const uint32_t bits = StoreIndexBitsFor(hashes.size());
  return WriteStore(std::move(hashes), bits);
}

std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes, uint32_t index_bits,
                                      uint32_t mode) {
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  const uint64_t entries_offset = StoreEntriesOffset(index_bits);
  std::vector<unsigned char> store(entries_offset + hashes.size() * kStoreHashSize, 0);
  std::copy(kStoreSignature, kStoreSignature + sizeof kStoreSignature, store.begin());
  PutStoreU32(store, kFieldVersion, kStoreFormatVersion);
  PutStoreU32(store, kFieldHashKind, kStoreHashKindNt);
  PutStoreU64(store, kFieldEntryCount, hashes.size());
  PutStoreU32(store, kFieldIndexBits, index_bits);
  PutStoreU64(store, kFieldIndexOffset, kStoreIndexOffset);
  PutStoreU64(store, kFieldEntriesOffset, entries_offset);
  PutStoreU64(store, kFieldMinimumCount, 1);
  PutStoreU32(store, kFieldMode, mode);
  SealStoreHeader(store);

  uint64_t position = 0;
  const uint64_t records = uint64_t(1) << index_bits;
  for (uint64_t record = 0; record < records; ++record) {
    const uint64_t first = position;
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

std::vector<unsigned char> WriteFlawedStore(std::vector<StoreHash> hashes, StoreFlaw flaw) {
  switch (flaw) {
    case StoreFlaw::kChangedAfterChecksum: {
      std::vector<unsigned char> store = WriteStore(std::move(hashes));
      PutStoreU64(store, kFieldHashLines, LoadStoreU64(store.data() + kFieldHashLines) + 1);
      return store;
    }
    case StoreFlaw::kOldFormat: {
      std::vector<unsigned char> store = WriteStore(std::move(hashes));
      PutStoreU32(store, kFieldVersion, kStoreOldFormatVersion);
      std::fill(store.begin() + kFieldMinimumCount, store.begin() + kStoreHeaderFieldsSize, 0);
      return store;
    }
    case StoreFlaw::kUnknownMode: {
      std::sort(hashes.begin(), hashes.end());
      hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
      const uint32_t bits = StoreIndexBitsFor(hashes.size());
      return WriteStore(std::move(hashes), bits, 7);
    }
    case StoreFlaw::kNoEntries:
      return WriteStore({}, 0);
  }
  return {};
}
