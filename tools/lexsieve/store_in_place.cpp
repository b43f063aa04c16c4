#include "tools/lexsieve/store_in_place.h"

#include <windows.h>

#include "hash_store/store_format.h"
#include "hash_store/store_problem.h"
#include "tools/common/owners.h"
#include "tools/common/win32_text.h"

namespace {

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

  unsigned char fields[kStoreHeaderFieldsSize] = {};
  const DWORD wanted = file_size < sizeof fields ? DWORD(file_size) : DWORD(sizeof fields);
  DWORD done = 0;
  while (done < wanted) {
    DWORD count = 0;
    if (!ReadFile(file.get(), fields + done, wanted - done, &count, nullptr)) {
      return Unusable("cannot be read (" + ErrorText(GetLastError()) + ")");
    }
    if (count == 0) break;
    done += count;
  }
  StoreLayout layout = {};
  const StoreHeaderCheck check = CheckStoreHeader(fields, done, file_size, layout);
  if (check != kHeaderUsable) return Unusable(StoreHeaderProblem(check, fields, done, file_size));
  StoreInPlace store;
  store.usable = true;
  store.entries = layout.entries;
  store.mode = layout.mode;
  return store;
}
