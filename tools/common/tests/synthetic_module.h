// A small module file laid out as the linker and the resource compiler lay out Lexsieve.dll, for
// the reader's tests: an x86 DLL with a code section and a data section that holds the export
// directory (PasswordFilter), one import, the resource tree, the version block, the message
// table and the relocation of the one absolute address in the code. It records the file offset of each structure so that a test can spoil one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SyntheticModule {
  std::vector<unsigned char> bytes;

  // File offsets.
  size_t nt = 0;             // "PE\0\0"
  size_t optional = 0;       // the optional header
  size_t sections = 0;       // the section table; the code section first, then the data
  size_t exports = 0;        // the export directory
  size_t export_names = 0;   // its table of name addresses
  size_t export_ordinals = 0;
  size_t export_functions = 0;
  size_t imports = 0;        // the first import descriptor
  size_t import_lookup = 0;  // its first lookup entry
  size_t resources = 0;      // the root of the resource tree
  size_t version_entry = 0;  // the version block's data entry (address, size)
  size_t message_entry = 0;  // the message table's data entry
  size_t version = 0;        // the version block
  size_t internal_name = 0;  // the value of its "InternalName" string (UTF-16)
  size_t messages = 0;       // the message table
  size_t message_block = 0;  // its first block (low, high, offset)
  size_t relocations = 0;    // the one block of relocations
  size_t code = 0;           // the code: the entry routine, then PasswordFilter

  // Relative virtual addresses of the two sections.
  uint32_t code_address = 0;
  uint32_t data_address = 0;
  uint32_t data_offset = 0;  // where the data section's file data starts

  uint32_t RvaOf(size_t offset) const { return uint32_t(offset - data_offset + data_address); }

  void Put16(size_t offset, uint16_t value);
  void Put32(size_t offset, uint32_t value);
  uint16_t Get16(size_t offset) const;
  uint32_t Get32(size_t offset) const;
};

// texts: the message table's entries from identifier 1 on, bytes each.
SyntheticModule MakeSyntheticModule(const std::vector<std::string> &texts = {
                                        "Dictionary file not found.\r\n",
                                        "Dictionary file is empty\r\n",
                                        "Cannot create map object\r\n",
                                        "Cannot map dictionary file\r\n"});
