#include "tools/common/import_patch.h"

namespace {

// A loaded image, each address it yields checked to lie inside one of its sections: a module
// whose import tables point at its headers, or past its end, is walked no further.
class LoadedImage {
 public:
  // The bytes a section takes in memory.
  static DWORD Extent(const IMAGE_SECTION_HEADER &section) {
    return section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
  }

  explicit LoadedImage(HMODULE module) : base_(reinterpret_cast<BYTE *>(module)) {
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base_);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0) return;
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base_ + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
      return;
    }
    nt_ = nt;
  }

  const IMAGE_DATA_DIRECTORY *Directory(DWORD index) const {
    if (nt_ == nullptr || index >= nt_->OptionalHeader.NumberOfRvaAndSizes) return nullptr;
    return &nt_->OptionalHeader.DataDirectory[index];
  }

  // The count objects of T at rva, or null when they do not lie inside one section.
  template <typename T>
  T *At(ULONG_PTR rva, DWORD count = 1) const {
    return static_cast<T *>(Inside(rva, sizeof(T) * ULONG_PTR(count)));
  }

  // The zero-terminated string at rva, or null when it does not end inside its section.
  const char *StringAt(ULONG_PTR rva) const {
    const IMAGE_SECTION_HEADER *section = SectionOf(rva);
    if (section == nullptr) return nullptr;
    const ULONG_PTR end = section->VirtualAddress + Extent(*section);
    for (ULONG_PTR at = rva; at < end; ++at) {
      if (base_[at] == 0) return reinterpret_cast<const char *>(base_ + rva);
    }
    return nullptr;
  }

 private:
  const IMAGE_SECTION_HEADER *SectionOf(ULONG_PTR rva) const {
    if (nt_ == nullptr || rva == 0) return nullptr;
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt_);
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
      if (rva >= section->VirtualAddress && rva - section->VirtualAddress < Extent(*section)) {
        return section;
      }
    }
    return nullptr;
  }

  void *Inside(ULONG_PTR rva, ULONG_PTR size) const {
    const IMAGE_SECTION_HEADER *section = SectionOf(rva);
    if (section == nullptr || size > Extent(*section) - (rva - section->VirtualAddress)) {
      return nullptr;
    }
    return base_ + rva;
  }

  BYTE *base_;
  const IMAGE_NT_HEADERS *nt_ = nullptr;
};

}  // namespace

void *ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement) {
  const LoadedImage image(module);
  const IMAGE_DATA_DIRECTORY *directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (directory == nullptr || directory->VirtualAddress == 0) return nullptr;
  for (ULONG_PTR at = directory->VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto *import = image.At<IMAGE_IMPORT_DESCRIPTOR>(at);
    if (import == nullptr || import->Name == 0) return nullptr;
    const char *name = image.StringAt(import->Name);
    // Once loaded, only the lookup table still holds the names: without one the module's
    // imports cannot be told apart, and a zero there would point the walk at the headers.
    if (name == nullptr || lstrcmpiA(name, dll) != 0 || import->OriginalFirstThunk == 0) continue;
    for (ULONG_PTR i = 0;; ++i) {
      const auto *names =
          image.At<IMAGE_THUNK_DATA>(import->OriginalFirstThunk + i * sizeof(IMAGE_THUNK_DATA));
      auto *slot = image.At<IMAGE_THUNK_DATA>(import->FirstThunk + i * sizeof(IMAGE_THUNK_DATA));
      if (names == nullptr || slot == nullptr || names->u1.AddressOfData == 0) break;
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      // IMAGE_IMPORT_BY_NAME: a two-byte hint, then the name.
      const char *imported = image.StringAt(names->u1.AddressOfData + 2);
      if (imported == nullptr || lstrcmpA(imported, function) != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                          &protection)) {
        return nullptr;
      }
      void *previous = reinterpret_cast<void *>(slot->u1.Function);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
      return previous;
    }
  }
}

ScopedImport::ScopedImport(HMODULE module, const char *dll, const char *function, void *replacement)
    : module_(module),
      dll_(dll),
      function_(function),
      previous_(ReplaceImport(module, dll, function, replacement)) {}

ScopedImport::~ScopedImport() {
  if (previous_ != nullptr) ReplaceImport(module_, dll_, function_, previous_);
}

ScopedImport::ScopedImport(ScopedImport &&other) noexcept
    : module_(other.module_),
      dll_(other.dll_),
      function_(other.function_),
      previous_(other.previous_) {
  other.previous_ = nullptr;
}

ScopedImports::ScopedImports(HMODULE module, const ImportReplacement *table, size_t rows) {
  imports_.reserve(rows);
  for (size_t row = 0; row < rows; ++row) {
    imports_.emplace_back(module, table[row].dll, table[row].function, table[row].replacement);
  }
}

ScopedImports::~ScopedImports() {
  while (!imports_.empty()) imports_.pop_back();
}

bool ScopedImports::installed() const {
  for (const ScopedImport &import : imports_) {
    if (!import.installed()) return false;
  }
  return true;
}
