// The store's lookup over any bytes as a store and any hash.
//
// Input: the hash (16 bytes, zero-padded when the input is shorter), then the store's bytes. The
// store sits in a buffer of exactly its size and is read only through the lookup's read routine,
// which aborts on any read outside it. A verdict of "present" must be true of the bytes: the
// hash is one of the entries the header describes, so no password is refused on a damaged store
// for a hash that is not in it; and any verdict comes with the header's mode, enforce or audit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hash_store/store_lookup.h"

namespace {

struct Store {
  const unsigned char *bytes;
  uint64_t size;
};

bool ReadStore(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  const Store &store = *static_cast<const Store *>(context);
  if (size == 0 || size > kStoreLookupWindow || offset > store.size || size > store.size - offset) {
    fprintf(stderr, "read of %u bytes at %llu, outside a store of %llu bytes\n", size,
            static_cast<unsigned long long>(offset), static_cast<unsigned long long>(store.size));
    abort();
  }
  memcpy(bytes, store.bytes + offset, size);
  return true;
}

bool AmongEntries(const Store &store, const unsigned char *hash) {
  StoreLayout layout;
  if (store.size < kStoreHeaderFieldsSize ||
      CheckStoreHeader(store.bytes, kStoreHeaderFieldsSize, store.size, layout) != kHeaderUsable) {
    return false;
  }
  for (uint64_t i = 0; i < layout.entries; ++i) {
    if (memcmp(store.bytes + layout.entries_offset + i * kStoreHashSize, hash, kStoreHashSize) ==
        0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  unsigned char hash[kStoreHashSize] = {};
  const size_t hash_size = size < kStoreHashSize ? size : kStoreHashSize;
  memcpy(hash, data, hash_size);
  std::vector<unsigned char> bytes(data + hash_size, data + size);
  const Store store = {bytes.data(), bytes.size()};
  StoreLayout layout = {};
  const StoreLookupResult result =
      LookUpStoreHash(&ReadStore, const_cast<Store *>(&store), store.size, hash, layout);
  if (result == kHashPresent && !AmongEntries(store, hash)) {
    fprintf(stderr, "present, but the hash is not among the entries\n");
    abort();
  }
  // A verdict on the hash is given only under a header whose checksum held: its mode is one of
  // the two.
  if ((result == kHashPresent || result == kHashAbsent) && layout.mode != kStoreModeEnforce &&
      layout.mode != kStoreModeAudit) {
    fprintf(stderr, "a verdict under a store of mode %u\n", layout.mode);
    abort();
  }
  return 0;
}
