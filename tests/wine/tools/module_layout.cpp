/*
 * Reads a PE file into memory and turns the addresses in its headers into file offsets, with 0
 * standing for "not found" throughout. The section table has to be located first, because every
 * address is translated through it. The export, import and resource directories come next, then
 * the structures they point to. The resource tree is walked separately, since its inner links are
 * offsets from its root and not image addresses.
 */
#include "tests/wine/tools/module_layout.h"

#include <cstddef>

#include "tests/wine/support/files.h"

namespace {

// The data entry of the resource type's name 1, first language, or 0.
size_t FindResource(ModuleLayout *layout, WORD type) {
  const size_t root = layout->resources;
  size_t table = root;
  WORD wanted = type;
  for (int level = 0; level < 3; ++level) {
    const auto &directory = layout->At<IMAGE_RESOURCE_DIRECTORY>(table);
    const auto *entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY *>(
        &layout->bytes[table + sizeof directory]);
    const int count = directory.NumberOfNamedEntries + directory.NumberOfIdEntries;
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
      // The levels are type, name and language. The first two must match a numeric id, while the
      // last takes whatever entry comes first.
      if (level == 2 || (!entries[i].NameIsString && entries[i].Id == wanted)) found = i;
    }
    if (found < 0) return 0;
    // Offsets in the tree count from its root, not from the table that holds them.
    const size_t next = root + entries[found].OffsetToDirectory;
    if (level == 2) return entries[found].DataIsDirectory ? 0 : next;
    if (!entries[found].DataIsDirectory) return 0;
    table = next;
    wanted = 1;
  }
  return 0;
}

}  // namespace

size_t ModuleLayout::OffsetOf(DWORD rva) const {
  const auto *table = reinterpret_cast<const IMAGE_SECTION_HEADER *>(&bytes[sections]);
  for (WORD i = 0; i < section_count; ++i) {
    const IMAGE_SECTION_HEADER &section = table[i];
    // The first test keeps the unsigned subtraction from wrapping. With a section at 0x3000
    // holding 0x200 bytes from file offset 0x1400, rva 0x3010 gives 0x1410 and rva 0x3200 is
    // outside.
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.SizeOfRawData) {
      return section.PointerToRawData + (rva - section.VirtualAddress);
    }
  }
  return 0;
}

bool ReadModuleLayout(const std::string &path, ModuleLayout *layout) {
  layout->bytes = ReadWholeFile(path);
  if (layout->bytes.size() < 4096) return false;
  layout->nt = size_t(layout->At<IMAGE_DOS_HEADER>(0).e_lfanew);
  IMAGE_NT_HEADERS &nt = layout->Headers();
  // The optional header's size is taken from the file header, as the section table starts right
  // after it.
  layout->sections =
      layout->nt + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  layout->section_count = nt.FileHeader.NumberOfSections;
  layout->headers_size = nt.OptionalHeader.SizeOfHeaders;
  const IMAGE_DATA_DIRECTORY *directories = nt.OptionalHeader.DataDirectory;
  layout->exports = layout->OffsetOf(directories[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
  layout->imports = layout->OffsetOf(directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  const DWORD resources = directories[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
  layout->resources = layout->OffsetOf(resources);
  // Must precede the reads below: offset 0 would take the DOS header for a directory.
  if (layout->exports == 0 || layout->imports == 0 || layout->resources == 0) return false;
  layout->export_functions =
      layout->OffsetOf(layout->At<IMAGE_EXPORT_DIRECTORY>(layout->exports).AddressOfFunctions);
  layout->import_lookup =
      layout->OffsetOf(layout->At<IMAGE_IMPORT_DESCRIPTOR>(layout->imports).OriginalFirstThunk);
  // OffsetOf gives only a position, so the section is looked up again for its end.
  for (WORD i = 0; i < layout->section_count; ++i) {
    const IMAGE_SECTION_HEADER &section = layout->Section(i);
    if (resources >= section.VirtualAddress &&
        resources - section.VirtualAddress < section.SizeOfRawData) {
      layout->resources_end = section.PointerToRawData + section.SizeOfRawData;
    }
  }
  layout->version_entry = FindResource(layout, WORD(uintptr_t(RT_VERSION)));
  layout->message_entry = FindResource(layout, WORD(uintptr_t(RT_MESSAGETABLE)));
  if (layout->version_entry == 0 || layout->message_entry == 0) return false;
  // Unlike the links in the tree, a data entry holds an rva, so it goes through the section table.
  layout->version =
      layout->OffsetOf(layout->At<IMAGE_RESOURCE_DATA_ENTRY>(layout->version_entry).OffsetToData);
  layout->messages =
      layout->OffsetOf(layout->At<IMAGE_RESOURCE_DATA_ENTRY>(layout->message_entry).OffsetToData);
  return layout->export_functions != 0 && layout->import_lookup != 0 && layout->version != 0 &&
         layout->messages != 0 && layout->resources_end <= layout->bytes.size();
}
