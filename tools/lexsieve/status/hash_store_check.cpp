#include "tools/lexsieve/status/hash_store_check.h"

#include <windows.h>

#include <vector>

#include "hash_store/hash_text.h"
#include "hash_store/store_check.h"
#include "hash_store/store_file_reader.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/common/win32_text.h"
#include "tools/common/wipe.h"
#include "tools/lexsieve/status/held_open.h"
#include "tools/lexsieve/status/list_trouble.h"
#include "tools/lexsieve/status/store_judgement.h"

namespace {

const DWORD kChunk = 1 << 20;

// The OVERLAPPED carries the offset, so no file pointer has to be moved first. Its two halves let
// it pass 4 GiB: offset 4294967301 becomes OffsetHigh 1 and Offset 5.
bool ReadAt(HANDLE file, uint64_t offset, unsigned char *bytes, DWORD size, DWORD *read) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ReadFile(file, bytes, size, read, &at) != FALSE;
}

// The whole store through the store's checker; "" when it holds. Opened again, sharing its
// deletion: the read of a large store takes minutes, and an update-hashes meanwhile may rename
// its new store into place (this read then ends on the old one, whole).
std::string Verify(const std::wstring &path) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER length = {};
  if (!file || !GetFileSizeEx(file.get(), &length) || length.QuadPart < 0) {
    return "unreadable (" + ErrorText(GetLastError()) + ")";
  }
  const uint64_t size = static_cast<uint64_t>(length.QuadPart);
  StoreChecker checker(size);
  std::vector<unsigned char> chunk(kChunk);
  for (uint64_t offset = 0; offset < size;) {
    DWORD read = 0;
    if (!ReadAt(file.get(), offset, chunk.data(), kChunk, &read)) {
      return "unreadable at byte " + Grouped(offset) + " (" +
             ErrorText(GetLastError()) + ")";
    }
    if (read == 0) break;
    if (!checker.Add(chunk.data(), read)) return checker.problem();
    offset += read;
  }
  return checker.Finish() ? "" : checker.problem();
}

// Whether the self-check password's hash is among the store's entries, looked up as the module
// looks a hash up.
void LookUpSelfCheck(HANDLE file, uint64_t size, StoreSelfCheck *self_check) {
  const std::string &password = self_check->password;
  HashEntry hash = NtHashOf(std::u16string(password.begin(), password.end()));
  StoreLayout layout = {};
  DWORD error = ERROR_SUCCESS;
  const StoreLookupResult result = LookUpStoreFile(file, size, hash.bytes, &layout, &error);
  WipeBytes(hash.bytes, sizeof hash.bytes);
  self_check->held = result == kHashPresent;
  if (result == kStoreUnreadable) {
    self_check->unreadable = ErrorText(error);
  } else if (result != kHashPresent && result != kHashAbsent) {
    self_check->unreadable = "its header changed while it was read";
  }
}

}  // namespace

Check HashStoreCheck(const std::wstring &path, bool verify, StoreSelfCheck *self_check) {
  StoreReading file = {StoreOpening::kRead, 0, "", "", StoreHeaderFields()};
  // As the module opens it: read access, shared for reading only.
  UniqueFile handle;
  if (FolderInPlace(path, &file.folder_what, &file.folder_removal)) {
    file.opening = StoreOpening::kFolder;
  } else {
    handle.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr));
    const DWORD error = GetLastError();
    LARGE_INTEGER size = {};
    if (!handle) {
      file.error = error;
      file.opening = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? StoreOpening::kNotThere
                     : error == ERROR_SHARING_VIOLATION ? StoreOpening::kHeldOpen
                                                        : StoreOpening::kNotOpened;
      if (file.opening == StoreOpening::kHeldOpen &&
          HowHeldOpen(path) == HeldOpen::kSharingNothing) {
        file.opening = StoreOpening::kHeldSharingNothing;
      }
    } else if (!GetFileSizeEx(handle.get(), &size) || size.QuadPart < 0) {
      file.opening = StoreOpening::kUnreadable;
      file.error = GetLastError();
    } else {
      DWORD read_error = ERROR_SUCCESS;
      if (!ReadStoreFileHeader(handle.get(), static_cast<uint64_t>(size.QuadPart), &file.header,
                               &read_error)) {
        file.opening = StoreOpening::kUnreadable;
        file.error = read_error;
      }
    }
  }
  *self_check = StoreSelfCheck();
  Check check = StoreCheck(AnsiOf(path), file, &self_check->password);
  if (check.outcome == Outcome::kOk && !self_check->password.empty()) {
    LookUpSelfCheck(handle.get(), file.header.file_size, self_check);
  }
  handle.reset();
  if (verify && check.outcome == Outcome::kOk) {
    AddVerification(&check, Verify(path));
    if (check.outcome != Outcome::kOk) self_check->password.clear();
  }
  return check;
}
