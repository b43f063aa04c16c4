/*
 * Opens, sizes, maps and views the list in that order, stopping at the first step that fails;
 * opening_ then names the outcome and error_ keeps the system's code.
 */
#include "tools/common/mapped_list.h"

#include "tools/common/win32_text.h"

MappedList::MappedList(const std::string &path)
    : opening_(ListOpening::kNotOpened), error_(0), size_(0), file_size_(0) {
  file_.reset(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    error_ = GetLastError();
    return;
  }
  DWORD high = 0;
  // A low half of 0xFFFFFFFF can be a real size, so only the last error, cleared beforehand, tells
  // failure apart.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file_.get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    error_ = GetLastError();
    opening_ = ListOpening::kEmpty;  // as the module takes a size it cannot learn
    return;
  }
  size_ = low;
  file_size_ = (uint64_t(high) << 32) | low;
  // A file of exactly 4 GiB also lands here: low is 0, while file_size_ is 4294967296.
  if (size_ == 0) {
    opening_ = ListOpening::kEmpty;
    return;
  }
  mapping_.reset(CreateFileMappingA(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping_) {
    error_ = GetLastError();
    opening_ = ListOpening::kMappingFailed;
    return;
  }
  // Length 0 views the whole file, which can exceed size_.
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view_) {
    error_ = GetLastError();
    opening_ = ListOpening::kViewFailed;
    return;
  }
  opening_ = ListOpening::kMapped;
}
