// The replaced imports every other test stands on: a table of them goes in as a whole, each row
// reports the target it replaced, and everything is put back when the table goes, also where
// tables over the same import nest.
#include "tools/common/import_patch.h"

#include <gtest/gtest.h>

#include "tests/wine/support/module_under_test.h"

namespace {

// What the module's import of dll!function points at now.
void *TargetOf(const char *dll, const char *function) {
  void *const target = ReplaceImport(LexsieveModule(), dll, function, nullptr);
  ReplaceImport(LexsieveModule(), dll, function, target);
  return target;
}

DWORD WINAPI FirstSize(HANDLE, LPDWORD) { return 1; }
DWORD WINAPI SecondSize(HANDLE, LPDWORD) { return 2; }
BOOL WINAPI NoClose(HANDLE) { return FALSE; }

TEST(ScopedImports, ReplaceATableForTheirLifeAndPutItBack) {
  void *const size = TargetOf("KERNEL32.dll", "GetFileSize");
  void *const close = TargetOf("KERNEL32.dll", "CloseHandle");
  ASSERT_NE(size, nullptr);
  ASSERT_NE(close, nullptr);
  const ImportReplacement table[] = {
      {"KERNEL32.dll", "GetFileSize", reinterpret_cast<void *>(&FirstSize)},
      {"KERNEL32.dll", "CloseHandle", reinterpret_cast<void *>(&NoClose)},
  };
  {
    const ScopedImports outer(LexsieveModule(), table);
    EXPECT_TRUE(outer.installed());
    EXPECT_EQ(outer.previous(0), size);
    EXPECT_EQ(outer.previous(1), close);
    EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), reinterpret_cast<void *>(&FirstSize));
    EXPECT_EQ(TargetOf("KERNEL32.dll", "CloseHandle"), reinterpret_cast<void *>(&NoClose));
    {
      const ImportReplacement inner_table[] = {
          {"KERNEL32.dll", "GetFileSize", reinterpret_cast<void *>(&SecondSize)}};
      const ScopedImports inner(LexsieveModule(), inner_table);
      EXPECT_EQ(inner.previous(0), reinterpret_cast<void *>(&FirstSize)) << "it wraps the outer";
      EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), reinterpret_cast<void *>(&SecondSize));
    }
    EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), reinterpret_cast<void *>(&FirstSize))
        << "the inner table gives back the outer's replacement";
  }
  EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), size);
  EXPECT_EQ(TargetOf("KERNEL32.dll", "CloseHandle"), close);
}

// A row the module does not import replaces nothing and says so; the other rows still work.
TEST(ScopedImports, ARowTheModuleDoesNotImportIsReported) {
  void *const size = TargetOf("KERNEL32.dll", "GetFileSize");
  const ImportReplacement table[] = {
      {"KERNEL32.dll", "GetFileSize", reinterpret_cast<void *>(&FirstSize)},
      {"KERNEL32.dll", "NoSuchFunction", reinterpret_cast<void *>(&NoClose)},
      {"NOSUCH.dll", "CloseHandle", reinterpret_cast<void *>(&NoClose)},
  };
  {
    const ScopedImports imports(LexsieveModule(), table);
    EXPECT_FALSE(imports.installed());
    EXPECT_EQ(imports.previous(0), size);
    EXPECT_EQ(imports.previous(1), nullptr);
    EXPECT_EQ(imports.previous(2), nullptr);
    EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), reinterpret_cast<void *>(&FirstSize));
  }
  EXPECT_EQ(TargetOf("KERNEL32.dll", "GetFileSize"), size);
}

}  // namespace
