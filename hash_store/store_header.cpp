/*
 * Fills a StoreHeaderFields through a read callback, from a ListSource, or from bytes already in
 * memory; each way, once it has the bytes, ends in Check, which sets check and layout. The getters
 * then decode fields from those same bytes at each call. Apart from the self-check password's own
 * tests they do not look at the verdict, so usable() is to be asked first.
 */
#include "hash_store/store_header.h"

#include <string.h>

#include "hash_store/store_problem.h"

namespace {

void Check(StoreHeaderFields *header) {
  header->check = CheckStoreHeader(header->bytes, header->size, header->file_size, header->layout);
}

// Makes a ListSource fit StoreRead: a read that succeeds but gives fewer bytes counts as failed.
bool ReadSource(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  size_t count = 0;
  return static_cast<ListSource *>(context)->ReadAt(offset, bytes, size, &count) && count == size;
}

}  // namespace

bool ReadStoreHeaderFields(StoreRead read, void *context, uint64_t file_size,
                           StoreHeaderFields *header) {
  *header = StoreHeaderFields();
  header->file_size = file_size;
  header->size = StoreHeaderFieldsIn(file_size);
  // An empty file is not read but is still checked, with size 0. After a failed read the zeroing
  // leaves no half-read field behind, and check stays at its initial kHeaderNotAStore.
  if (header->size != 0 && !read(context, 0, header->bytes, header->size)) {
    memset(header->bytes, 0, sizeof header->bytes);
    return false;
  }
  Check(header);
  return true;
}

bool ReadStoreHeaderFields(ListSource &source, uint64_t size, StoreHeaderFields *header) {
  return ReadStoreHeaderFields(&ReadSource, &source, size, header);
}

StoreHeaderFields StoreHeaderFieldsOf(const unsigned char *bytes, uint64_t available,
                                      uint64_t file_size) {
  StoreHeaderFields header;
  header.file_size = file_size;
  // With 100 bytes at hand of a file of 8,240, size is 100, while the check still gets 8,240 as
  // the file's size.
  header.size = StoreHeaderFieldsIn(available < file_size ? available : file_size);
  if (header.size != 0) memcpy(header.bytes, bytes, header.size);
  Check(&header);
  return header;
}

std::string StoreHeaderFields::problem() const {
  return StoreHeaderProblem(check, bytes, size, file_size);
}

Sha256::Digest StoreHeaderFields::digest() const {
  Sha256::Digest digest;
  memcpy(digest.data(), bytes + kFieldEntriesDigest, digest.size());
  return digest;
}

uint64_t StoreHeaderFields::inputs_time() const { return LoadStoreU64(bytes + kFieldInputsTime); }

uint64_t StoreHeaderFields::minimum_count() const {
  return LoadStoreU64(bytes + kFieldMinimumCount);
}

uint64_t StoreHeaderFields::below_minimum() const {
  return LoadStoreU64(bytes + kFieldBelowMinimum);
}

std::string StoreHeaderFields::self_check_password() const {
  const uint32_t length = LoadStoreU32(bytes + kFieldSelfCheckLength);
  // The whole 64-byte field, up to byte 148, must be held whatever the length says, and the length
  // is bounded before it limits the loop.
  if (size < kFieldSelfCheckPassword + 64 || length < 1 || length > 64) return "";
  for (uint32_t i = 0; i < length; ++i) {
    const unsigned char byte = bytes[kFieldSelfCheckPassword + i];
    if (byte < 0x21 || byte > 0x7E) return "";
  }
  return std::string(reinterpret_cast<const char *>(bytes + kFieldSelfCheckPassword), length);
}
