/*
 * Lets the store's header reader and lookup read from a Windows file handle through a callback,
 * with the system's error code kept beside the handle and handed out after the call.
 */
#include "hash_store/store_file_reader.h"

namespace {

struct OpenStore {
  HANDLE file;
  DWORD error;
};

bool ReadAt(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  OpenStore &store = *static_cast<OpenStore *>(context);
  // Carries the 64-bit offset in two halves, so the read does not depend on the handle's current
  // position.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!ReadFile(store.file, bytes, size, &read, &at)) {
    store.error = GetLastError();
    return false;
  }
  if (read == size) return true;
  // ReadFile reports success for a short read, so the code is set here.
  store.error = ERROR_HANDLE_EOF;
  return false;
}

}  // namespace

bool ReadStoreFileHeader(HANDLE file, uint64_t size, StoreHeaderFields *header, DWORD *error) {
  OpenStore store = {file, ERROR_SUCCESS};
  const bool read = ReadStoreHeaderFields(&ReadAt, &store, size, header);
  *error = store.error;
  return read;
}

StoreLookupResult LookUpStoreFile(HANDLE file, uint64_t size, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error) {
  OpenStore store = {file, ERROR_SUCCESS};
  *layout = {};
  const StoreLookupResult result = LookUpStoreHash(&ReadAt, &store, size, hash, *layout);
  *error = store.error;
  return result;
}
