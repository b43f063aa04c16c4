/*
 * Builds each path by asking Windows for the system directory anew and appending a backslash and a
 * fixed file name.
 */
#include "tools/common/system_paths.h"

#include <windows.h>

#include "tools/common/system_names.h"

namespace system_paths {

std::wstring Directory() {
  wchar_t directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  // A buffer too small makes the call return the size it needs, terminator included, so MAX_PATH
  // or more means failure too.
  if (length == 0 || length >= MAX_PATH) return L"";
  return std::wstring(directory, length);
}

std::wstring Module(ModuleKind module) {
  return Directory() + L"\\" +
         (module == ModuleKind::kHashes ? L"" kHashesModuleFileName : L"" kModuleFileName);
}

std::wstring WordList() { return Directory() + L"\\" kWordListFileName; }

std::wstring HashStore() { return Directory() + L"\\" kHashStoreFileName; }

}  // namespace system_paths

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
