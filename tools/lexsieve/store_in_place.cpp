/*
 * Opens the store file, reads its size and header, and reports either the entry count and mode or
 * a phrase saying why it cannot be used. Each step returns at its first failure through Unusable,
 * so later steps can rely on an open handle and a size above zero.
 */
#include "tools/lexsieve/store_in_place.h"

#include <windows.h>

#include "hash_store/store_file_reader.h"
#include "tools/common/owners.h"
#include "tools/common/win32_text.h"

namespace {

// Leaves usable, entries and mode at their defaults, so callers must look at usable before the
// other two.
StoreInPlace Unusable(const std::string &problem) {
  StoreInPlace store;
  store.problem = problem;
  return store;
}

}  // namespace

StoreInPlace CheckStoreInPlace(const std::wstring &path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    // Taken before any other call can replace the thread's last error.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Unusable("not found");
    }
    // A sharing violation is another program holding it open for writing: the package cannot
    // open it either.
    return Unusable("cannot be opened (" + ErrorText(error) + ")");
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
    return Unusable("its size cannot be read (" + ErrorText(GetLastError()) + ")");
  }
  const uint64_t file_size = static_cast<uint64_t>(size.QuadPart);
  if (file_size == 0) return Unusable("not a breached-password store: an empty file");

  StoreHeaderFields header;
  DWORD error = ERROR_SUCCESS;
  if (!ReadStoreFileHeader(file.get(), file_size, &header, &error)) {
    return Unusable("cannot be read (" + ErrorText(error) + ")");
  }
  // The layout is read only past this point, once the header has been found usable.
  if (!header.usable()) return Unusable(header.problem());
  StoreInPlace store;
  store.usable = true;
  store.entries = header.layout.entries;
  store.mode = header.layout.mode;
  return store;
}
