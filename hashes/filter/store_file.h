// The store "allhashes" in the system directory, opened for one PasswordFilter call and read at
// offsets: a view of a store of many gigabytes would not fit a 32-bit LSA, and a read of the few
// bytes a lookup needs costs less than a view of them.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "hashes/filter/nt_hash.h"

class StoreFile {
 public:
  StoreFile();

  // Opens and sizes the store. On false, one error event has been written and the file, if it
  // was opened, has been closed again.
  bool Open();

  // Whether the hash is one of the store's entries. On a store that cannot be used, one error
  // event has been written and the answer is false. Valid only after a successful Open.
  bool Contains(const NtHash &hash);

  // Closes the file if held; safe to call twice.
  void Close();

 private:
  static bool Read(void *context, uint64_t offset, unsigned char *bytes, uint32_t size);

  HANDLE file_;
  uint64_t size_;
};
