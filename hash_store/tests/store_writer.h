// A store in memory, laid out as docs/hash-store.md says, for the tests and the fuzzer's seeds.
// It writes the layout out field by field on purpose, apart from the store's builder and reader
// (only the format's constants, the rules of the entries' offset and of the index bits, and the
// checksum come from store_format.h), so that the tests of the lookup and of the header's reader
// have a store that the code under test did not make. The lookup reads neither the entries' digest nor the self-check password: this writer
// leaves both zero (the builder of the tools writes them), and writes the summary of no inputs, a
// minimum count of 1 and the header's checksum.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "hash_store/store_format.h"

typedef std::array<unsigned char, kStoreHashSize> StoreHash;

// The file's bytes for these hashes (sorted and made unique here), with the builder's index bits.
std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes);

// The same with index bits of the caller's choice, and a mode (kStoreModeEnforce or
// kStoreModeAudit, or any value for a test of a damaged one).
std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes, uint32_t index_bits,
                                      uint32_t mode = kStoreModeEnforce);

// The ways a written store can be wrong in its header alone, each a whole file otherwise.
enum class StoreFlaw {
  kChangedAfterChecksum,  // a summary field changed once the checksum was written
  kOldFormat,             // format version 1, as earlier Lexsieves wrote it: no checksum
  kUnknownMode,           // mode 7, under a checksum that holds
  kNoEntries,             // 0 entries (the hashes given are left out), under a checksum that holds
};
std::vector<unsigned char> WriteFlawedStore(std::vector<StoreHash> hashes, StoreFlaw flaw);

// Writes the header's checksum again, after a test has changed its fields on purpose, so that
// what it changed is what a reader finds wrong.
void SealStoreHeader(std::vector<unsigned char> &store);

// Little-endian stores into a header or an index, for tests that damage a store on purpose.
void PutStoreU32(std::vector<unsigned char> &store, uint64_t offset, uint32_t value);
void PutStoreU64(std::vector<unsigned char> &store, uint64_t offset, uint64_t value);
