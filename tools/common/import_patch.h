// Replaces entries of a loaded module's import address table in this process, so that a test or
// the dry run can watch or fail the module's calls to the system (where wine, or a dry run, must
// not let them take effect).
#pragma once

#include <windows.h>

// Points the module's import of dll!function at replacement. Returns the previous target, or
// null when the module imports no such function.
void *ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement);

// Replaces an import for the life of the object and puts the previous target back after.
class ScopedImport {
 public:
  ScopedImport(HMODULE module, const char *dll, const char *function, void *replacement);
  ~ScopedImport();
  bool installed() const { return previous_ != nullptr; }
  void *previous() const { return previous_; }

 private:
  HMODULE module_;
  const char *dll_;
  const char *function_;
  void *previous_;
};
