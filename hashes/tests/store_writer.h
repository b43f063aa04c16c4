// A store in memory, laid out as docs/hash-store.md says, for the tests and the fuzzer's seeds.
// The lookup reads neither the entries' digest nor the self-check password: this writer leaves
// both zero (the builder of the tools writes them), and writes the summary of no inputs.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "hashes/store/store_format.h"

typedef std::array<unsigned char, kStoreHashSize> StoreHash;

// The file's bytes for these hashes (sorted and made unique here), with the builder's index bits.
std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes);

// The same with index bits of the caller's choice.
std::vector<unsigned char> WriteStore(std::vector<StoreHash> hashes, uint32_t index_bits);

// Little-endian stores into a header or an index, for tests that damage a store on purpose.
void PutStoreU32(std::vector<unsigned char> &store, uint64_t offset, uint32_t value);
void PutStoreU64(std::vector<unsigned char> &store, uint64_t offset, uint64_t value);
