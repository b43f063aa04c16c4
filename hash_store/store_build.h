// Writes the store (docs/hash-store.md) from the sorter's unique hashes: one pass counts them and
// takes the digest that names the self-check password, a second writes the entries with that
// password's hash among them, the index beside them, and the header last.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "tools/common/file_error.h"
#include "tools/common/sha256.h"
#include "hash_store/hash_sort.h"

// The store's file, written at offsets; the builder makes it a new file renamed into place.
class StoreOutput {
 public:
  virtual ~StoreOutput() = default;
  virtual bool WriteAt(uint64_t offset, const void *bytes, size_t length) = 0;
  // Cuts the file to size (or extends it with zeros).
  virtual bool SetSize(uint64_t size) = 0;
  virtual const FileError &error() const = 0;
};

// The inputs, as the header records them.
struct StoreInputs {
  uint64_t time;  // Unix seconds
  uint32_t files;
  uint64_t hash_lines;
  uint64_t word_lines;
  uint64_t malformed;
  uint64_t minimum_count = 1;  // the least count a hash line needed to be kept
  uint64_t below_minimum = 0;  // hashes dropped for a count under it
};

struct StoreSummary {
  uint64_t entries;     // N, the self-check hash included
  uint64_t duplicates;  // hashes dropped as duplicates
  uint32_t index_bits;
  Sha256::Digest digest;  // of the entries
  std::string self_check;
};

// The self-check password for the digest of the entries it is not among.
std::string SelfCheckPassword(const Sha256::Digest &digest);

// Called now and then while a pass runs: the pass (1 or 2) and the hashes it has handled.
using StoreProgress = std::function<void(int pass, uint64_t done, uint64_t unique)>;

// false, with error, when a run cannot be read, the output cannot be written or there are more
// hashes than a store holds. The hashes the sorter was given must be the inputs' well-formed ones.
bool BuildStore(HashSorter &sorter, const StoreInputs &inputs, StoreOutput &output,
                const StoreProgress &progress, StoreSummary *summary, std::string *error);
