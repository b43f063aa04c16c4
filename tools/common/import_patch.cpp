#include "tools/common/import_patch.h"

namespace {

template <typename T>
T *At(HMODULE module, DWORD rva) {
  return reinterpret_cast<T *>(reinterpret_cast<BYTE *>(module) + rva);
}

}  // namespace

void *ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement) {
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(module);
  auto *nt = At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  for (auto *import = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
       import->Name != 0; ++import) {
    if (lstrcmpiA(At<char>(module, import->Name), dll) != 0) continue;
    auto *names = At<IMAGE_THUNK_DATA>(module, import->OriginalFirstThunk);
    auto *slots = At<IMAGE_THUNK_DATA>(module, import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto *by_name = At<IMAGE_IMPORT_BY_NAME>(module, names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<char *>(by_name->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      void *previous = reinterpret_cast<void *>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
      return previous;
    }
  }
  return nullptr;
}

ScopedImport::ScopedImport(HMODULE module, const char *dll, const char *function,
                           void *replacement)
    : module_(module),
      dll_(dll),
      function_(function),
      previous_(ReplaceImport(module, dll, function, replacement)) {}

ScopedImport::~ScopedImport() {
  if (previous_ != nullptr) ReplaceImport(module_, dll_, function_, previous_);
}
