/*
 * Resolves the paths of the installed files, loads the module and calls its PasswordFilter export
 * with strings built here. InstallModuleUnderTest has to run before the first LexsieveModule,
 * which loads the file once and keeps the handle for the rest of the process. Screen goes through
 * ScreenRaw, which goes through PasswordFilterExport, so each screening uses that one loaded
 * module.
 */
#include "tests/wine/support/module_under_test.h"

#include <memory>

#include "tests/wine/support/files.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"

std::string SystemDirectory() { return AnsiOf(system_paths::Directory()); }

std::string ModulePath() { return AnsiOf(system_paths::Module(ModuleKind::kWordList)); }

std::string WordListPath() { return AnsiOf(system_paths::WordList()); }

std::string HashesModulePath() { return AnsiOf(system_paths::Module(ModuleKind::kHashes)); }

std::string HashStorePath() { return AnsiOf(system_paths::HashStore()); }

bool InstallModuleUnderTest() {
  return CopyFileA(LEXSIEVE_BUILT_MODULE, ModulePath().c_str(), FALSE) != 0;
}

HMODULE LexsieveModule() {
  // A failed load is kept too: later calls return the same null without trying again.
  static HMODULE module = LoadLibraryA(ModulePath().c_str());
  return module;
}

PasswordFilterRoutine PasswordFilterExport() {
  return reinterpret_cast<PasswordFilterRoutine>(
      reinterpret_cast<void *>(GetProcAddress(LexsieveModule(), "PasswordFilter")));
}

void WriteWordList(const std::string &bytes) { WriteWholeFile(WordListPath(), bytes); }

void DeleteWordList() { DeleteFileA(WordListPath().c_str()); }

void RemoveHashesModule() { MoveAside(HashesModulePath()); }

BOOLEAN ScreenRaw(USHORT length, USHORT maximum_length, PWSTR buffer) {
  UNICODE_STRING account = {0, 0, nullptr};
  UNICODE_STRING full_name = {0, 0, nullptr};
  UNICODE_STRING password = {length, maximum_length, buffer};
  return PasswordFilterExport()(&account, &full_name, &password, FALSE);
}

BOOLEAN Screen(const std::wstring &password) {
  const size_t units = password.size();
  std::unique_ptr<wchar_t[]> exact(new wchar_t[units ? units : 1]);
  for (size_t i = 0; i < units; ++i) exact[i] = password[i];
  // UNICODE_STRING counts bytes in 16 bits: four units give 8, and a password may have at most
  // 32767 units, since 32768 would wrap to 0.
  const USHORT bytes = static_cast<USHORT>(units * sizeof(wchar_t));
  return ScreenRaw(bytes, bytes, units ? exact.get() : nullptr);
}
