// A GetSystemDirectoryA that reports a directory of the given length, for the tests that make the
// modules' call fail or answer with a directory too long for their path buffer; and the
// programs' own code, linked into a test, shown a system directory of the test's choosing.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "tools/common/import_patch.h"

// Length 0 fails; a directory that does not fit is not written and the size it needs, with its
// terminating zero, is returned instead, as the system does; else "C:\ddd..." is written.
inline UINT FakeSystemDirectoryA(LPSTR buffer, UINT size, UINT length) {
  if (length == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (length >= size) return length + 1;
  const std::string directory = "C:\\" + std::string(length - 3, 'd');
  memcpy(buffer, directory.c_str(), length + 1);
  return length;
}

// While it lives, this test program's GetSystemDirectoryW reports directory, as the system reports
// one: the programs' code linked into it takes every path of the system directory from there
// (system_paths.h). Wine names a process's system directory itself; this is how a test shows the
// programs one whose name the ANSI code page cannot spell.
class ReportedSystemDirectory {
 public:
  explicit ReportedSystemDirectory(const std::wstring &directory)
      : replaced_(Reporting(directory), "KERNEL32.dll", "GetSystemDirectoryW",
                  reinterpret_cast<void *>(&Report)) {}
  bool installed() const { return replaced_.installed(); }

 private:
  static std::wstring &Reported() {
    static std::wstring directory;
    return directory;
  }
  // This program, once directory is the one to report.
  static HMODULE Reporting(const std::wstring &directory) {
    Reported() = directory;
    return GetModuleHandleA(nullptr);
  }
  static UINT WINAPI Report(LPWSTR buffer, UINT size) {
    const std::wstring &directory = Reported();
    const UINT length = UINT(directory.size());
    if (length >= size) return length + 1;
    memcpy(buffer, directory.c_str(), (length + 1) * sizeof(wchar_t));
    return length;
  }

  ScopedImport replaced_;
};
