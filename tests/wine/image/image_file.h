// The module's file as its hosts' loader sees it: headers, sections and directories, read from
// the bytes on disk with every offset checked, so that a broken image fails a test instead of
// crashing it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ImageFile {
 public:
  // Reads the whole file; false when it cannot be read or is no PE image of this architecture.
  bool Read(const std::string &path);

  const IMAGE_NT_HEADERS &headers() const { return *headers_; }
  const IMAGE_SECTION_HEADER *sections() const { return sections_; }
  WORD section_count() const { return headers_->FileHeader.NumberOfSections; }
  const IMAGE_DATA_DIRECTORY &directory(int index) const {
    return headers_->OptionalHeader.DataDirectory[index];
  }
  const std::vector<unsigned char> &bytes() const { return bytes_; }

  // The size bytes at rva, or null when they do not lie in the file data of one section.
  const void *AtRva(DWORD rva, DWORD size) const;
  template <typename T>
  const T *ObjectAt(DWORD rva, DWORD count = 1) const {
    return static_cast<const T *>(AtRva(rva, DWORD(sizeof(T) * count)));
  }
  // The zero-terminated string at rva; empty when it does not end inside its section.
  std::string StringAt(DWORD rva) const;

  // The section that holds rva, or null.
  const IMAGE_SECTION_HEADER *SectionOf(DWORD rva) const;

 private:
  std::vector<unsigned char> bytes_;
  const IMAGE_NT_HEADERS *headers_ = nullptr;
  const IMAGE_SECTION_HEADER *sections_ = nullptr;
};

std::string SectionName(const IMAGE_SECTION_HEADER &section);

// The loaded module's resource of this type, name 1 and language, as FindResourceExA finds it.
bool FindModuleResource(HMODULE module, LPCSTR type, WORD language, const unsigned char **bytes,
                        DWORD *size);
