/*
 * Opens the store for a single call, reads it by offset and turns failures into error events. Open
 * comes first, because ReadHeader and LookUp both work from the handle and size it records. Each
 * passes that size to the store format's checks and translates the result; Close returns the
 * object to its unopened state.
 */
#include "hashes/filter/store_file.h"

#include "hashes/filter/store_events.h"
#include "hash_store/store_lookup.h"

namespace {

const char kStoreName[] = "\\allhashes";
const UINT kPathBufferSize = 260;

// The system directory followed by "\allhashes", or false when the two do not fit the buffer.
bool BuildStorePath(char (&path)[kPathBufferSize]) {
  const UINT directory = GetSystemDirectoryA(path, kPathBufferSize);
  // The array's size counts its ending zero, so 11 bytes are added: a directory of 249 characters
  // just fits the 260. When the buffer is too small, GetSystemDirectoryA returns the size it
  // needs, which fails the same test.
  if (directory == 0 || directory + sizeof kStoreName > kPathBufferSize) return false;
  for (UINT i = 0; i < sizeof kStoreName; ++i) path[directory + i] = kStoreName[i];
  return true;
}

}  // namespace

StoreFile::StoreFile() : file_(INVALID_HANDLE_VALUE), size_(0) {}

bool StoreFile::Open() {
  char path[kPathBufferSize];
  if (!BuildStorePath(path)) {
    ReportStoreFailure(kStoreMissing);
    return false;
  }
  // Read sharing only, as for the word list: a replacement waits until the call is done. The
  // lookup reads a few scattered bytes, so the system is asked not to read ahead.
  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, NULL);
  if (file_ == INVALID_HANDLE_VALUE) {
    ReportStoreFailure(kStoreMissing);
    return false;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_, &size) || size.QuadPart < 0) {
    ReportStoreFailure(kStoreReadFailed);
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool StoreFile::Read(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  // Without FILE_FLAG_OVERLAPPED on the handle the read is still synchronous, and the structure
  // carries the position: offset 0x100000002 becomes OffsetHigh 1 and Offset 2. A read cut short
  // by the end of the file counts as failed.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  return ReadFile(static_cast<StoreFile *>(context)->file_, bytes, size, &read, &at) &&
         read == size;
}

bool StoreFile::ReadHeader(StoreHeader &header) {
  const uint32_t fields_size =
      size_ < kStoreHeaderFieldsSize ? static_cast<uint32_t>(size_) : kStoreHeaderFieldsSize;
  // An empty file skips the read, so the header check judges it with zero bytes.
  if (fields_size != 0 && !Read(this, 0, header.fields, fields_size)) {
    ReportStoreFailure(kStoreReadFailed);
    return false;
  }
  switch (CheckStoreHeader(header.fields, fields_size, size_, header.layout)) {
    case kHeaderUsable:
      return true;
    case kHeaderNotAStore:
    case kHeaderOldFormat:
      ReportStoreFailure(kStoreNotOurs);
      return false;
    case kHeaderDamaged:
      ReportStoreFailure(kStoreBroken);
      return false;
  }
  return false;
}

StoreAnswer StoreFile::LookUp(const NtHash &hash) {
  StoreLayout layout;
  switch (LookUpStoreHash(&Read, this, size_, hash, layout)) {
    case kHashPresent:
      return layout.mode == kStoreModeAudit ? kHashAudited : kHashRefused;
    case kHashAbsent:
      return kHashNotInStore;
    case kStoreNotAStore:
    case kStoreOldFormat:
      ReportStoreFailure(kStoreNotOurs);
      return kStoreUnusableNow;
    case kStoreDamaged:
      ReportStoreFailure(kStoreBroken);
      return kStoreUnusableNow;
    case kStoreUnreadable:
      ReportStoreFailure(kStoreReadFailed);
      return kStoreUnusableNow;
  }
  return kStoreUnusableNow;
}

// The invalid handle marks a closed file, so a fault path may call this before any Open or after
// an earlier Close.
void StoreFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  size_ = 0;
}
