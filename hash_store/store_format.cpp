#include "hash_store/store_format.h"

const unsigned char kStoreSignature[8] = {'L', 'X', 'S', 'H', 'A', 'S', 'H', '1'};

namespace {

// The CRC-32 of zlib and PNG: reflected polynomial 0xEDB88320. The table is made by the compiler,
// so the module holds it as read-only data.
struct Crc32Table {
  uint32_t entries[256];
};

constexpr Crc32Table MakeCrc32Table() {
  Crc32Table table = {};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t value = byte;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1)));
    table.entries[byte] = value;
  }
  return table;
}

constexpr Crc32Table kCrc32 = MakeCrc32Table();

}  // namespace

// Called, not inlined: on x64 an inlined copy would leave the function's own code in the module
// beside its unwind record, which no call reaches.
__attribute__((noinline)) uint32_t StoreHeaderChecksum(const unsigned char *fields) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < kFieldHeaderChecksum; ++i) {
    crc = (crc >> 8) ^ kCrc32.entries[(crc ^ fields[i]) & 0xFF];
  }
  return crc ^ 0xFFFFFFFFu;
}

StoreHeaderCheck CheckStoreHeader(const unsigned char *fields, uint32_t fields_size,
                                  uint64_t file_size, StoreLayout &layout) {
  if (fields_size > file_size || fields_size > kStoreHeaderFieldsSize) return kHeaderDamaged;
  if (fields_size < sizeof kStoreSignature) return kHeaderNotAStore;
  for (uint32_t i = 0; i < sizeof kStoreSignature; ++i) {
    if (fields[kFieldSignature + i] != kStoreSignature[i]) return kHeaderNotAStore;
  }
  // The signature is there: from here on, what is missing or wrong is damage.
  if (fields_size < kFieldHashKind + 4) return kHeaderDamaged;
  const uint32_t version = LoadStoreU32(fields + kFieldVersion);
  if (version == kStoreOldFormatVersion) return kHeaderOldFormat;
  if (version != kStoreFormatVersion || LoadStoreU32(fields + kFieldHashKind) != kStoreHashKindNt) {
    return kHeaderNotAStore;
  }
  if (fields_size < kStoreHeaderFieldsSize || file_size < kStoreHeaderSize) return kHeaderDamaged;
  // Every field below is covered by the checksum: none is trusted before it holds.
  if (LoadStoreU32(fields + kFieldHeaderChecksum) != StoreHeaderChecksum(fields)) {
    return kHeaderDamaged;
  }
  const uint32_t mode = LoadStoreU32(fields + kFieldMode);
  if (mode != kStoreModeEnforce && mode != kStoreModeAudit) return kHeaderDamaged;
  const uint64_t entries = LoadStoreU64(fields + kFieldEntryCount);
  const uint32_t bits = LoadStoreU32(fields + kFieldIndexBits);
  // Every built store holds at least its self-check hash.
  if (entries == 0 || entries > kStoreMaxEntries || bits > kStoreMaxIndexBits) {
    return kHeaderDamaged;
  }
  // The size StoreFileSize gives, spelled out: a call to it lays out the package's code otherwise.
  const uint64_t entries_offset = StoreEntriesOffset(bits);
  if (LoadStoreU64(fields + kFieldIndexOffset) != kStoreIndexOffset ||
      LoadStoreU64(fields + kFieldEntriesOffset) != entries_offset ||
      file_size != entries_offset + entries * kStoreHashSize) {
    return kHeaderDamaged;
  }
  layout.entries = entries;
  layout.index_bits = bits;
  layout.entries_offset = entries_offset;
  layout.mode = mode;
  return kHeaderUsable;
}

uint32_t StoreIndexRecordOf(const unsigned char *hash, uint32_t index_bits) {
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
