// Where the structures of the built module lie in its file, found with the system's own header
// layouts, so that a test can spoil one of them in a copy. The built module is trusted: what it
// lacks fails the test that asked.
#pragma once

#include <windows.h>

#include <string>

struct ModuleLayout {
  std::string bytes;  // the whole file

  // File offsets.
  size_t nt = 0;                // IMAGE_NT_HEADERS
  size_t sections = 0;          // the section table
  WORD section_count = 0;
  size_t headers_size = 0;      // SizeOfHeaders
  size_t exports = 0;           // IMAGE_EXPORT_DIRECTORY
  size_t export_functions = 0;  // its table of function addresses
  size_t imports = 0;           // the first IMAGE_IMPORT_DESCRIPTOR
  size_t import_lookup = 0;     // that descriptor's first lookup entry
  size_t resources = 0;         // the root resource directory
  size_t resources_end = 0;     // the end of the resource section's file data
  size_t version_entry = 0;     // IMAGE_RESOURCE_DATA_ENTRY of the version block
  size_t message_entry = 0;     // and of the message table
  size_t version = 0;           // the version block
  size_t messages = 0;          // the message table (MESSAGE_RESOURCE_DATA)

  IMAGE_NT_HEADERS &Headers() { return *reinterpret_cast<IMAGE_NT_HEADERS *>(&bytes[nt]); }
  IMAGE_SECTION_HEADER &Section(WORD i) {
    return reinterpret_cast<IMAGE_SECTION_HEADER *>(&bytes[sections])[i];
  }
  template <typename T>
  T &At(size_t offset) {
    return *reinterpret_cast<T *>(&bytes[offset]);
  }
  // The file offset of rva; 0 when no section's file data holds it.
  size_t OffsetOf(DWORD rva) const;
};

// The layout of the module file at path; false, with *layout incomplete, when it is not as
// Lexsieve.dll is built.
bool ReadModuleLayout(const std::string &path, ModuleLayout *layout);
