#include "hash_store/tests/memory_store.h"

#include <cstring>

namespace {

bool ReadMemory(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  MemoryStore &store = *static_cast<MemoryStore *>(context);
  ++store.reads;
  if (size == 0 || size > kStoreLookupWindow || offset > store.bytes.size() ||
      size > store.bytes.size() - offset) {
    store.outside = true;
    return false;
  }
  for (uint64_t page = offset / kStorePageSize; page <= (offset + size - 1) / kStorePageSize;
       ++page) {
    store.pages.insert(page);
  }
  std::memcpy(bytes, store.bytes.data() + offset, size);
  return true;
}

}  // namespace

StoreLookupResult MemoryStore::LookUp(const unsigned char *hash) {
  pages.clear();
  outside = false;
  reads = 0;
  layout = {};
  return LookUpStoreHash(&ReadMemory, this, bytes.size(), hash, layout);
}
