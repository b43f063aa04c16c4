// Every file the package ships carries the module's version, read from the built files as
// Explorer's properties and the installer read it: lexsieve.exe and the custom action have
// blocks of their own, made from the module's, and the package's File table names each file's
// version, by which Windows Installer decides whether to replace a file already in place.
#include <gtest/gtest.h>
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/package/installer.h"

namespace {

// Reads version resources out of built binaries and compares them with each other and with the
// installer database. ReadVersionBlock loads a file's resource into a local buffer and copies out
// the fixed part and three strings, so a VersionBlock stays usable after the buffer is gone.
// Dotted turns the fixed part's number pairs into text, the common form in which both tests
// compare versions. The module's block is the reference for the program and the custom action,
// while the package's own values come through FileTableVersion and PackageProperty. Lookups that
// fail give an empty string or a block with present false, which the tests' expectations then
// report.
struct VersionBlock {
  bool present = false;
  VS_FIXEDFILEINFO fixed = {};
  std::string file_version, product_version, original_filename;  // from its string table
};

std::string StringValue(const std::vector<char> &block, const std::string &table,
                        const char *name) {
  char *text = nullptr;
  UINT length = 0;
  const std::string path = "\\StringFileInfo\\" + table + "\\" + name;
  // The query yields a pointer into block, not a copy, so block has to outlive text; the return
  // below makes the copy.
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void **>(&text), &length) ||
      length == 0) {
    return "";
  }
  // strnlen stops at the first terminator but never reads past the reported length, so a
  // terminator counted in length does not end up in the string and spoil the comparisons.
  return std::string(text, strnlen(text, length));
}

VersionBlock ReadVersionBlock(const std::string &file) {
  VersionBlock version;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  std::vector<char> block(size);
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  // The order matters: a size of 0 means there is nothing to load, and the root query "\\" may
  // only run on a buffer that has been filled.
  if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &length) ||
      length < sizeof *fixed) {
    return version;
  }
  version.present = true;
  version.fixed = *fixed;
  WORD *translation = nullptr;
  // A translation entry is two WORDs, language then code page, hence at least 4 bytes. Only the
  // first entry is used; without one the strings stay empty though present is true.
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void **>(&translation), &length) &&
      length >= 4) {
    // Eight hex digits and the terminator: 0x0409 and 0x04b0 give "040904b0", the name of the
    // string table.
    char table[9];
    snprintf(table, sizeof table, "%04x%04x", translation[0], translation[1]);
    version.file_version = StringValue(block, table, "FileVersion");
    version.product_version = StringValue(block, table, "ProductVersion");
    version.original_filename = StringValue(block, table, "OriginalFilename");
  }
  return version;
}

std::string Dotted(DWORD most, DWORD least) {
  return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." +
         std::to_string(HIWORD(least)) + "." + std::to_string(LOWORD(least));
}

// A column of one row of the package's File table, or "" when there is none.
std::string FileTableVersion(const std::string &package, const char *file) {
  MSIHANDLE database = 0, view = 0, record = 0;
  std::string value;
  if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
    return value;
  }
  // PMSIHANDLE closes its handle when it leaves scope, so the early return below leaks nothing;
  // the record closes first, then the view, then the database.
  PMSIHANDLE owned_database = database;
  const std::string query =
      std::string("SELECT `Version` FROM `File` WHERE `File` = '") + file + "'";
  if (MsiDatabaseOpenViewA(database, query.c_str(), &view) != ERROR_SUCCESS) return value;
  PMSIHANDLE owned_view = view;
  if (MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
    PMSIHANDLE owned_record = record;
    char buffer[64] = {};
    // Passed in as the room in buffer, terminator included. A longer value makes the call fail and
    // leaves the result empty.
    DWORD size = sizeof buffer;
    if (MsiRecordGetStringA(record, 1, buffer, &size) == ERROR_SUCCESS) value = buffer;
  }
  return value;
}

struct ShippedFile {
  // Serves both as the trace label and as the OriginalFilename the block must hold.
  const char *name;
  std::string path;
  DWORD file_type;
};

TEST(VersionBlocks, TheProgramAndTheCustomActionCarryTheModulesVersion) {
  const VersionBlock module = ReadVersionBlock(LEXSIEVE_BUILT_MODULE);
  ASSERT_TRUE(module.present);
  const std::string version = Dotted(module.fixed.dwFileVersionMS, module.fixed.dwFileVersionLS);
  const std::string product =
      Dotted(module.fixed.dwProductVersionMS, module.fixed.dwProductVersionLS);
  const ShippedFile files[] = {
      {"lexsieve.exe", LEXSIEVE_BUILT_PROGRAM, VFT_APP},
      {"LexsieveAction.dll", LEXSIEVE_BUILT_ACTION, VFT_DLL},
  };
  for (const ShippedFile &row : files) {
    SCOPED_TRACE(row.name);
    const VersionBlock block = ReadVersionBlock(row.path);
    ASSERT_TRUE(block.present) << row.path << " has no version block";
    EXPECT_EQ(Dotted(block.fixed.dwFileVersionMS, block.fixed.dwFileVersionLS), version);
    EXPECT_EQ(Dotted(block.fixed.dwProductVersionMS, block.fixed.dwProductVersionLS), product);
    EXPECT_EQ(block.fixed.dwFileType, row.file_type);
    // The texts in the form the fixed part reads, 1.0.0.1, not the module's "1, 0, 0, 1".
    EXPECT_EQ(block.file_version, version);
    EXPECT_EQ(block.product_version, product);
    EXPECT_EQ(block.original_filename, row.name);
  }
}

TEST(VersionBlocks, ThePackageNamesEachFilesVersion) {
  const std::string package = WindowsPath(LEXSIEVE_PACKAGE);
  const struct {
    // The row's key in the File table, not a file name on disk.
    const char *file;
    const char *path;
  } rows[] = {{"Module", LEXSIEVE_BUILT_MODULE}, {"Program", LEXSIEVE_BUILT_PROGRAM}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    const VersionBlock block = ReadVersionBlock(row.path);
    ASSERT_TRUE(block.present);
    EXPECT_EQ(FileTableVersion(package, row.file),
              Dotted(block.fixed.dwFileVersionMS, block.fixed.dwFileVersionLS));
  }
  const VersionBlock module = ReadVersionBlock(LEXSIEVE_BUILT_MODULE);
  EXPECT_EQ(PackageProperty(package, "ProductVersion"),
            Dotted(module.fixed.dwProductVersionMS, module.fixed.dwProductVersionLS));
}

}  // namespace
