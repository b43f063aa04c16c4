#include "tools/common/store_reader.h"


namespace {

struct OpenStore {
  HANDLE file;
  DWORD error;
};

bool ReadAt(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  OpenStore &store = *static_cast<OpenStore *>(context);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (ReadFile(store.file, bytes, size, &read, &at) && read == size) return true;
  store.error = read == size ? GetLastError() : ERROR_HANDLE_EOF;
  return false;
}

}  // namespace

StoreLookupResult LookUpStoreFile(HANDLE file, uint64_t size, const unsigned char *hash,
                                  StoreLayout *layout, DWORD *error) {
  OpenStore store = {file, ERROR_SUCCESS};
  *layout = {};
  const StoreLookupResult result = LookUpStoreHash(&ReadAt, &store, size, hash, *layout);
  *error = store.error;
  return result;
}
