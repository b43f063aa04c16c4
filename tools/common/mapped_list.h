// The word list opened, sized and mapped exactly as the module opens it for each password:
// read access, shared for reading only (so a program that holds it open for writing keeps it
// out), the low 32 bits of its size, a read-only mapping and view.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "tools/common/owners.h"

enum class ListOpening { kMapped, kNotOpened, kEmpty, kMappingFailed, kViewFailed };

class MappedList {
 public:
  explicit MappedList(const std::string &path);
  ListOpening opening() const { return opening_; }
  DWORD error() const { return error_; }
  const unsigned char *bytes() const { return static_cast<const unsigned char *>(view_.get()); }
  uint32_t size() const { return size_; }  // what the module searches
  uint64_t file_size() const { return file_size_; }

 private:
  ListOpening opening_;
  DWORD error_;
  UniqueFile file_;
  UniqueHandle mapping_;
  UniqueView view_;
  uint32_t size_;
  uint64_t file_size_;
};
