// The lookup of one hash in a store, free of any platform call: the caller supplies the reads, the
// module by reads at an offset of the file, the tests and the fuzzer from memory.
#pragma once

#include <stdint.h>

#include "hash_store/store_format.h"

// Reads size bytes at offset into bytes; false when they cannot all be read. The lookup asks only
// for bytes inside [0, file_size), at most kStoreLookupWindow bytes at a time.
typedef bool (*StoreRead)(void *context, uint64_t offset, unsigned char *bytes, uint32_t size);

// The most the lookup reads at once: a bucket of up to 256 entries in one read, which a bucket of
// a random corpus (about 64 entries) never comes near.
const uint32_t kStoreLookupWindow = 4096;

enum StoreLookupResult {
  kHashAbsent,
  kHashPresent,
  kStoreNotAStore,   // the header's signature, format version or hash kind
  kStoreDamaged,     // the header's checksum, its fields against the file's size, or the index
                     // record out of bounds
  kStoreUnreadable,  // a read failed
  kStoreOldFormat,   // a store of the format earlier Lexsieves built
};

// Reads the header, checks it against file_size, reads the hash's index record, checks it, and
// binary-searches its bucket: the header's page, the record's page and the bucket's pages. Once
// the header has been found usable (every result but the store's own failures), layout holds
// what it says, its mode included.
StoreLookupResult LookUpStoreHash(StoreRead read, void *context, uint64_t file_size,
                                  const unsigned char *hash, StoreLayout &layout);
