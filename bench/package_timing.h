// What the breached-password package's timing programs share: the package installed into the
// system directory and loaded from there, as the LSA finds it, and the clock.
#pragma once

#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                              BOOLEAN);

// Copies the built package (a Windows path) into the system directory as LexsieveHashes.dll and
// loads it; null, said on standard error, when either fails.
inline HMODULE InstallPackage(const char *built, PasswordFilterRoutine *filter) {
  const std::wstring installed = system_paths::Module(ModuleKind::kHashes);
  if (!CopyFileW(WideOf(std::string(built)).c_str(), installed.c_str(), FALSE)) {
    std::fprintf(stderr, "cannot install %s\n", built);
    return nullptr;
  }
  const HMODULE module = LoadLibraryW(installed.c_str());
  *filter = module == nullptr ? nullptr
                              : reinterpret_cast<PasswordFilterRoutine>(reinterpret_cast<void *>(
                                    GetProcAddress(module, "PasswordFilter")));
  if (*filter == nullptr) {
    std::fprintf(stderr, "cannot load the package installed from %s\n", built);
    return nullptr;
  }
  return module;
}

inline double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value;
  }();
  return 1e6 * double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

inline double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}
