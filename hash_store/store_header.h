// A store's header as the programs read it, one way for all of them: install-hashes, status,
// update-hashes, audit, the store's checker and the tests. The fields the file holds
// (StoreHeaderFieldsIn) are read from offset 0 by a StoreRead, the package's own kind of read, and
// checked against the file's size by the package's CheckStoreHeader, as the package checks them
// at every call; what a usable header's fields say is read here too. Not module code.
#pragma once

#include <stdint.h>

#include <string>

#include "hash_store/store_format.h"
#include "hash_store/store_lookup.h"
#include "tools/common/sha256.h"
#include "tools/word_list/word_list.h"

struct StoreHeaderFields {
  uint64_t file_size = 0;
  uint32_t size = 0;  // how many of the bytes below the file holds; the rest are zeros
  unsigned char bytes[kStoreHeaderFieldsSize] = {};
  StoreHeaderCheck check = kHeaderNotAStore;
  StoreLayout layout = {0, 0, 0, 0};  // when usable

  bool usable() const { return check == kHeaderUsable; }
  // For a header that is not usable, the programs' one phrase for why (StoreHeaderProblem):
  // "not a breached-password store: ...", "damaged: ...".
  std::string problem() const;

  // What a usable header's fields say.
  Sha256::Digest digest() const;  // of the entries
  uint64_t inputs_time() const;   // Unix seconds
  uint64_t minimum_count() const;
  uint64_t below_minimum() const;
  // The self-check password, or "" where the fields name none of 1 to 64 printable ASCII
  // characters (0x21 to 0x7E).
  std::string self_check_password() const;
};

// Reads the fields of a file of file_size bytes by read, and checks them. False when the read
// failed: then only file_size and size hold.
bool ReadStoreHeaderFields(StoreRead read, void *context, uint64_t file_size,
                           StoreHeaderFields *header);

// The same through a source of size bytes (the audit's store, update-hashes' copy): one read at
// offset 0, which must give them all.
bool ReadStoreHeaderFields(ListSource &source, uint64_t size, StoreHeaderFields *header);

// The same of a file's first bytes in memory, of which available are there: a file that ends
// before the fields that its size promises is judged by those it holds (the store's checker reads
// a file as it comes).
StoreHeaderFields StoreHeaderFieldsOf(const unsigned char *bytes, uint64_t available,
                                      uint64_t file_size);
