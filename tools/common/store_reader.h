// A hash looked up in a breached-password store file as LexsieveHashes.dll looks it up: by the
// package's own lookup (hash_store), reading at offsets of the file. For status's self-check.
#pragma once

#include <windows.h>

#include "hash_store/store_lookup.h"

// In a file open for reading, of size bytes. On kStoreUnreadable, *error is the system's code.
StoreLookupResult LookUpStoreFile(HANDLE file, uint64_t size, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error);

