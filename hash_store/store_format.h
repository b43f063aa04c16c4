// The layout of the breached-password store (docs/hash-store.md), free of any platform call: the
// module, the tools that build and verify stores, the tests and the fuzzer share it.
#pragma once

#include <stdint.h>

const uint32_t kStorePageSize = 4096;
const uint32_t kStoreHeaderSize = 4096;
// The header's fields; the rest of its page is reserved.
const uint32_t kStoreHeaderFieldsSize = 216;
const uint32_t kStoreHashSize = 16;
const uint32_t kStoreIndexRecordSize = 16;
const uint32_t kStoreMaxIndexBits = 26;
const uint64_t kStoreMaxEntries = uint64_t(1) << 32;
const uint32_t kStoreFormatVersion = 2;
// The version that earlier Lexsieves wrote: no minimum count, mode or checksum.
const uint32_t kStoreOldFormatVersion = 1;
const uint32_t kStoreHashKindNt = 1;
extern const unsigned char kStoreSignature[8];

// Field offsets in the header.
enum StoreHeaderField {
  kFieldSignature = 0,
  kFieldVersion = 8,
  kFieldHashKind = 12,
  kFieldEntryCount = 16,
  kFieldIndexBits = 24,
  kFieldIndexOffset = 32,
  kFieldEntriesOffset = 40,
  kFieldEntriesDigest = 48,
  kFieldSelfCheckLength = 80,
  kFieldSelfCheckPassword = 84,
  kFieldInputsTime = 148,
  kFieldInputFiles = 156,
  kFieldHashLines = 160,
  kFieldWordLines = 168,
  kFieldDuplicates = 176,
  kFieldMalformed = 184,
  kFieldMinimumCount = 192,
  kFieldBelowMinimum = 200,
  kFieldMode = 208,
  kFieldHeaderChecksum = 212,
};

// The mode field: whether the package refuses the breached passwords or only logs them.
const uint32_t kStoreModeEnforce = 0;
const uint32_t kStoreModeAudit = 1;

// What a header, checked against its file's size, says of the file.
enum StoreHeaderCheck {
  kHeaderUsable,
  // Not this format: no signature, or a format version or hash kind this reader does not know.
  kHeaderNotAStore,
  // The signature, but the header is cut short, fails its checksum, or disagrees with itself or
  // with the file's size.
  kHeaderDamaged,
  // A store of the format version that earlier Lexsieves built: built again, it can be read.
  kHeaderOldFormat,
};

// What a checked header says about where things are.
struct StoreLayout {
  uint64_t entries;         // N
  uint32_t index_bits;      // B
  uint64_t entries_offset;  // where entry 0 starts
  uint32_t mode;            // kStoreModeEnforce or kStoreModeAudit
};

// The index records' offset and the entries' offset for B index bits.
const uint64_t kStoreIndexOffset = kStoreHeaderSize;
inline uint64_t StoreEntriesOffset(uint32_t index_bits) {
  const uint64_t index_end = kStoreIndexOffset + (uint64_t(kStoreIndexRecordSize) << index_bits);
  return (index_end + kStorePageSize - 1) / kStorePageSize * kStorePageSize;
}

// The size of a store file of B index bits and N entries: its entries' offset and 16 bytes an
// entry. Every reader checks a file's size against it, and the builder sets it.
inline uint64_t StoreFileSize(uint32_t index_bits, uint64_t entries) {
  return StoreEntriesOffset(index_bits) + entries * kStoreHashSize;
}

// How many bytes of the header's fields a file of file_size bytes holds: what every reader reads
// of it, from offset 0, before it checks them.
inline uint32_t StoreHeaderFieldsIn(uint64_t file_size) {
  return file_size < kStoreHeaderFieldsSize ? uint32_t(file_size) : kStoreHeaderFieldsSize;
}

// The builder's B: the smallest in 0..26 for which entries / 2^B <= 64.
inline uint32_t StoreIndexBitsFor(uint64_t entries) {
  uint32_t bits = 0;
  while (bits < kStoreMaxIndexBits && entries > (uint64_t(64) << bits)) ++bits;
  return bits;
}

// The CRC-32 (the zlib one) of the header's bytes before the checksum field, [0, 212).
uint32_t StoreHeaderChecksum(const unsigned char *fields);

// Checks the header's fields (the first fields_size bytes of the file, at most
// kStoreHeaderFieldsSize) against the file's size, and on kHeaderUsable fills layout. In order:
// the signature, the format version and hash kind, the checksum, then the mode, the counts and the
// offsets; trusts no offset before the checksum holds and it has checked it, and reads nothing
// past fields[fields_size).
StoreHeaderCheck CheckStoreHeader(const unsigned char *fields, uint32_t fields_size,
                                  uint64_t file_size, StoreLayout &layout);

// The index record for a hash: its top B bits, of the first four bytes read big-endian.
uint32_t StoreIndexRecordOf(const unsigned char *hash, uint32_t index_bits);

// Bucket [first, end) of entry positions, from an index record; false when the record does not
// satisfy first <= end <= N.
struct StoreBucket {
  uint64_t first;
  uint64_t end;
};
bool DecodeStoreIndexRecord(const unsigned char *record, const StoreLayout &layout,
                            StoreBucket &bucket);

// Unsigned byte-string order of two hashes: negative, zero or positive as memcmp.
int CompareStoreHashes(const unsigned char *left, const unsigned char *right);

// Little-endian numbers of the header and the index.
inline uint32_t LoadStoreU32(const unsigned char *at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline uint64_t LoadStoreU64(const unsigned char *at) {
  return uint64_t(LoadStoreU32(at)) | uint64_t(LoadStoreU32(at + 4)) << 32;
}
