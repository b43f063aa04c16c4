/*
 * Holds a PE file in memory as it lies on disk and answers lookups by relative virtual address.
 * Read comes first and must succeed, since the other methods follow headers_ and sections_, which
 * point into bytes_ and are set only once all checks have passed. SectionOf finds the section of
 * an address, AtRva turns that into a checked file offset, and StringAt uses both.
 * FindModuleResource instead asks the system about a loaded module.
 */
#include "tests/wine/image/image_file.h"

#include <cstddef>
#include <cstdio>

namespace {

#if defined(__x86_64__)
const WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
const WORD kMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
#else
const WORD kMachine = IMAGE_FILE_MACHINE_I386;
const WORD kMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
#endif

}  // namespace

bool ImageFile::Read(const std::string &path) {
  // Reset first, so that a failed Read leaves null pointers, not ones into the previous file's
  // bytes.
  bytes_.clear();
  headers_ = nullptr;
  sections_ = nullptr;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes_.insert(bytes_.end(), chunk, chunk + got);
  std::fclose(file);

  if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return false;
  const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(bytes_.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return false;
  const size_t at = size_t(dos->e_lfanew);
  if (at + sizeof(IMAGE_NT_HEADERS) > bytes_.size()) return false;
  const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(bytes_.data() + at);
  // The full directory count is required because directory() indexes the array without a check of
  // its own.
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->FileHeader.Machine != kMachine ||
      nt->OptionalHeader.Magic != kMagic ||
      nt->OptionalHeader.NumberOfRvaAndSizes != IMAGE_NUMBEROF_DIRECTORY_ENTRIES)
    return false;
  // The section table starts where the file says the optional header ends: with at 128 and a
  // 64-bit header of 240 bytes, 128 + 24 + 240 = 392.
  const size_t table = at + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                       nt->FileHeader.SizeOfOptionalHeader;
  if (table + sizeof(IMAGE_SECTION_HEADER) * nt->FileHeader.NumberOfSections > bytes_.size())
    return false;
  headers_ = nt;
  sections_ = reinterpret_cast<const IMAGE_SECTION_HEADER *>(bytes_.data() + table);
  return true;
}

const IMAGE_SECTION_HEADER *ImageFile::SectionOf(DWORD rva) const {
  for (WORD i = 0; i < section_count(); ++i) {
    const IMAGE_SECTION_HEADER &section = sections_[i];
    // Subtracting after the first comparison cannot wrap, whereas adding VirtualSize to
    // VirtualAddress could.
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.Misc.VirtualSize)
      return &section;
  }
  return nullptr;
}

const void *ImageFile::AtRva(DWORD rva, DWORD size) const {
  const IMAGE_SECTION_HEADER *section = SectionOf(rva);
  if (section == nullptr) return nullptr;
  const DWORD offset = rva - section->VirtualAddress;
  // Only what the file holds: the tail of a section past its raw data is zeros made by the loader.
  if (offset > section->SizeOfRawData || size > section->SizeOfRawData - offset) return nullptr;
  // For a section at 0x3000 with 0x200 raw bytes at file offset 0x600, rva 0x3010 starts at 0x610
  // and at most 0x1F0 bytes may be asked for.
  const size_t start = size_t(section->PointerToRawData) + offset;
  if (start > bytes_.size() || size > bytes_.size() - start) return nullptr;
  return bytes_.data() + start;
}

std::string ImageFile::StringAt(DWORD rva) const {
  const IMAGE_SECTION_HEADER *section = SectionOf(rva);
  if (section == nullptr) return std::string();
  const DWORD offset = rva - section->VirtualAddress;
  if (offset >= section->SizeOfRawData) return std::string();
  const DWORD room = section->SizeOfRawData - offset;
  // Asking for all the raw data left in the section lets the scan below run without further bounds
  // checks.
  const char *text = static_cast<const char *>(AtRva(rva, room));
  if (text == nullptr) return std::string();
  for (DWORD i = 0; i < room; ++i)
    if (text[i] == '\0') return std::string(text, i);
  return std::string();
}

// A name of eight characters fills the field and has no terminator, hence the bounded scan.
std::string SectionName(const IMAGE_SECTION_HEADER &section) {
  const char *name = reinterpret_cast<const char *>(section.Name);
  size_t length = 0;
  while (length < IMAGE_SIZEOF_SHORT_NAME && name[length] != '\0') ++length;
  return std::string(name, length);
}

bool FindModuleResource(HMODULE module, LPCSTR type, WORD language, const unsigned char **bytes,
                        DWORD *size) {
  // On failure here the outputs stay untouched. On success the bytes belong to the module and last
  // only while it is loaded.
  HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(1), language);
  if (found == nullptr) return false;
  *size = SizeofResource(module, found);
  *bytes = static_cast<const unsigned char *>(LockResource(LoadResource(module, found)));
  return *bytes != nullptr;
}
