// A store held in memory, read by the lookup through its read routine as the module reads a file:
// a read outside the store fails the test, and every page that a read touches is counted.
#pragma once

#include <stdint.h>

#include <set>
#include <vector>

#include "hash_store/store_lookup.h"

struct MemoryStore {
  explicit MemoryStore(const std::vector<unsigned char> &bytes) : bytes(bytes) {}

  StoreLookupResult LookUp(const unsigned char *hash);

  const std::vector<unsigned char> &bytes;
  StoreLayout layout = {};   // what the last lookup found in the header
  std::set<uint64_t> pages;  // of the last lookup
  bool outside = false;      // a read of the last lookup reached outside the store
  uint32_t reads = 0;        // of the last lookup
};
