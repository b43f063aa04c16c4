// The store "allhashes" in the system directory, opened for one call and read at offsets: a view
// of a store of many gigabytes would not fit a 32-bit LSA, and a read of the few bytes a lookup
// needs costs less than a view of them.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "hash_store/nt_hash.h"
#include "hash_store/store_format.h"

// What the store says of a password's hash.
enum StoreAnswer {
  kHashNotInStore,
  kHashRefused,       // in the store, which enforces
  kHashAudited,       // in the store, which is audit-only: accepted, and logged
  kStoreUnusableNow,  // its error event has been written
};

// The header's fields as the file holds them, and what they say once checked.
struct StoreHeader {
  unsigned char fields[kStoreHeaderFieldsSize];
  StoreLayout layout;
};

class StoreFile {
 public:
  StoreFile();

  // Opens and sizes the store. On false, one error event has been written and the file, if it
  // was opened, has been closed again.
  bool Open();

  // Reads the header's fields, all of them (or the whole of a shorter file), and checks them
  // before any offset is trusted. On false, one error event has been written. Valid only after a
  // successful Open.
  bool ReadHeader(StoreHeader &header);

  // Looks the hash up. Valid only after a successful Open.
  StoreAnswer LookUp(const NtHash &hash);

  // Closes the file if held; safe to call twice.
  void Close();

 private:
  static bool Read(void *context, uint64_t offset, unsigned char *bytes, uint32_t size);

  HANDLE file_;
  uint64_t size_;
};
