// A hash looked up in a breached-password store file as LexsieveHashes.dll looks it up: by the
// package's own lookup (hashes/store), reading at offsets of the file. For status's self-check
// and try.
#pragma once

#include <windows.h>

#include <string>

#include "hashes/store/store_lookup.h"

// In a file open for reading, of size bytes. On kStoreUnreadable, *error is the system's code.
StoreLookupResult LookUpStoreFile(HANDLE file, uint64_t size, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error);

// In the file at path, opened as the module opens it (shared for reading only); one that cannot
// be opened or sized is kStoreUnreadable, with *error.
StoreLookupResult LookUpStorePath(const std::wstring &path, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error);
