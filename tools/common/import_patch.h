// Replaces entries of a loaded module's import address table in this process, so that a test or
// the dry run can watch or fail the module's calls to the system (where wine, or a dry run, must
// not let them take effect).
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// Points the module's import of dll!function at replacement. Returns the previous target, or
// null when the module imports no such function.
void *ReplaceImport(HMODULE module, const char *dll, const char *function, void *replacement);

// Replaces an import for the life of the object and puts the previous target back after.
class ScopedImport {
 public:
  ScopedImport(HMODULE module, const char *dll, const char *function, void *replacement);
  ScopedImport(ScopedImport &&other) noexcept;
  ScopedImport(const ScopedImport &) = delete;
  ScopedImport &operator=(const ScopedImport &) = delete;
  ScopedImport &operator=(ScopedImport &&) = delete;
  ~ScopedImport();
  bool installed() const { return previous_ != nullptr; }
  void *previous() const { return previous_; }

 private:
  HMODULE module_;
  const char *dll_;
  const char *function_;
  void *previous_;
};

// One row of a table of replaced imports.
struct ImportReplacement {
  const char *dll;
  const char *function;
  void *replacement;
};

// Replaces every import of a table for the life of the object; puts them back last one first.
class ScopedImports {
 public:
  template <size_t N>
  ScopedImports(HMODULE module, const ImportReplacement (&table)[N])
      : ScopedImports(module, table, N) {}
  ScopedImports(HMODULE module, const ImportReplacement *table, size_t rows);
  ~ScopedImports();
  ScopedImports(const ScopedImports &) = delete;
  ScopedImports &operator=(const ScopedImports &) = delete;

  // Whether the module imports every function of the table.
  bool installed() const;
  // The previous target of the table's row, or null when the module has no such import.
  void *previous(size_t row) const { return imports_[row].previous(); }

 private:
  std::vector<ScopedImport> imports_;
};
