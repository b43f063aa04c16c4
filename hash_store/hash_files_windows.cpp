/*
 * Tells folders by their attributes and lists them through a search whose first entry arrives with
 * Open, so Next hands that one out before asking for more.
 */
#include <windows.h>

#include "hash_store/hash_files.h"
#include "tools/common/win32_text.h"

bool IsFolder(const std::string &path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderListing::Open(const std::string &path) {
  // The pattern needs one separator before the star: "C:\" becomes "C:\*", "C:\data" becomes
  // "C:\data\*".
  const bool separated = !path.empty() && (path.back() == '\\' || path.back() == '/');
  search_.reset(FindFirstFileExW(WidePath(path + (separated ? "*" : "\\*")).c_str(),
                                 FindExInfoBasic, &found_, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH));
  if (!search_) {
    // An empty folder has "." at least; no file at all is a listing without names.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error_ = LastFileError();
    return false;
  }
  pending_ = true;
  return true;
}

bool FolderListing::Next(std::string *name) {
  // Open can succeed without a search, when nothing matched; the listing then ends at once.
  if (!search_) return false;
  for (;;) {
    if (!pending_ && !FindNextFileW(search_.get(), &found_)) {
      // Running out of entries is the normal end and leaves error_ alone.
      if (GetLastError() != ERROR_NO_MORE_FILES) error_ = LastFileError();
      return false;
    }
    pending_ = false;
    if (wcscmp(found_.cFileName, L".") != 0 && wcscmp(found_.cFileName, L"..") != 0) {
      *name = Utf8Path(found_.cFileName);
      return true;
    }
  }
}
