// A store file open for reading, read as LexsieveHashes.dll reads it: at offsets of the file,
// by the reader of the store's header (store_header.h) and the package's own lookup
// (store_lookup.h). For install-hashes, status and its self-check.
#pragma once

#include <windows.h>

#include "hash_store/store_header.h"
#include "hash_store/store_lookup.h"

// The header's fields of a file of size bytes, checked; false when they could not be read, with
// *error the system's code (ERROR_HANDLE_EOF for a file that ended before them).
bool ReadStoreFileHeader(HANDLE file, uint64_t size, StoreHeaderFields *header, DWORD *error);

// On kStoreUnreadable, *error is the system's code, as above.
StoreLookupResult LookUpStoreFile(HANDLE file, uint64_t size, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error);
