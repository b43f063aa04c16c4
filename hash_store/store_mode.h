// The store's mode as the programs change and name it: update-hashes --audit puts a store in
// place audit-only, and update-hashes puts it in place enforcing, by rewriting the header's mode
// and its checksum in the copy placed; the entries and their digest stay as they are. Not module
// code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hash_store/store_format.h"

// "enforce" or "audit only"; "mode N" for a value that is neither.
const char *StoreModeName(uint32_t mode);

// Sets the mode of a header's fields (kStoreHeaderFieldsSize bytes) and writes its checksum
// again.
void SetStoreMode(unsigned char *fields, uint32_t mode);

// The bytes [offset, offset + count) of a store, as read, made those of the store with the
// header's fields changed to placed: where they hold the mode or the checksum, those of placed.
void OverlayStoreMode(const unsigned char *placed, uint64_t offset, unsigned char *bytes,
                      size_t count);
