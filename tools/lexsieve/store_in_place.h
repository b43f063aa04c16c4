// Whether the system directory's allhashes is a store that LexsieveHashes.dll can screen with:
// opened as the package opens it (shared for reading only), and its header read and checked
// against the file's size by the store's one reader (hash_store/store_header.h). The entries are
// not read.
#pragma once

#include <stdint.h>

#include <string>

struct StoreInPlace {
  bool usable = false;
  // Why not, as a phrase after the path: "not found", "damaged: ...". Empty when usable.
  std::string problem;
  uint64_t entries = 0;  // when usable
  uint32_t mode = 0;     // when usable: kStoreModeEnforce or kStoreModeAudit
};

StoreInPlace CheckStoreInPlace(const std::wstring &path);
