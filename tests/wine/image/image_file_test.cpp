// The module's file as the LSA's and rundll32's loader see it: read from the installed file, then
// compared with the loaded module.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/image/image_checks.h"
#include "tests/wine/image/image_file.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tools/common/owners.h"

namespace {

// In the order of the export name table, which the loader searches by bisection.
const std::vector<ImageExport> kExports = {
    {1, "PasswordFilter"},
    {2, "about"},
    {3, "install"},
    {4, "uninstall"},
};

class ModuleFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_.Read(ModulePath())) << "cannot read " << ModulePath();
  }
  ImageFile image_;
};

TEST_F(ModuleFile, HeadersOfAReproducibleDll) {
  const IMAGE_NT_HEADERS &headers = image_.headers();
  EXPECT_TRUE(headers.FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(headers.FileHeader.TimeDateStamp, 0u) << "a link time in the header";
  const IMAGE_SECTION_HEADER *code = image_.SectionOf(headers.OptionalHeader.AddressOfEntryPoint);
  ASSERT_NE(code, nullptr) << "the entry point lies in no section";
  EXPECT_TRUE(code->Characteristics & IMAGE_SCN_MEM_EXECUTE)
      << "got entry point in " << SectionName(*code);
  // Nothing for the loader to run or set up before the entry routine, and no link-time record.
  for (const int unused : {IMAGE_DIRECTORY_ENTRY_TLS, IMAGE_DIRECTORY_ENTRY_DEBUG,
                           IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT,
                           IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR}) {
    EXPECT_EQ(image_.directory(unused).VirtualAddress, 0u) << "data directory " << unused;
  }
}

TEST_F(ModuleFile, ExportsExactlyTheFourEntriesAtOrdinalsOneToFour) {
  ExpectExports(image_, "Lexsieve.DLL", kExports);
}

TEST_F(ModuleFile, ImportsOnlyFromKernel32User32AndAdvapi32) {
  const std::set<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL"};
  ImportedCalls imported;
  ASSERT_NO_FATAL_FAILURE(ReadImports(image_, &imported));
  for (const auto &library : imported) {
    EXPECT_EQ(allowed.count(library.first), 1u) << "got an import from " << library.first;
  }
  EXPECT_EQ(imported.count("KERNEL32.DLL"), 1u);
}

TEST_F(ModuleFile, HoldsNoWritableDataOfItsOwn) { ExpectNoWritableDataOfItsOwn(image_); }

struct ResourceEntry {
  DWORD id;
  bool directory;
  DWORD offset;  // from the start of the resource directory
};

// The entries of one table of the resource directory; false when the table carries a time,
// names an entry by a string, or lies outside the file.
bool ReadResourceTable(const ImageFile &image, DWORD offset, std::vector<ResourceEntry> *entries) {
  const DWORD base = image.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).VirtualAddress;
  const IMAGE_RESOURCE_DIRECTORY *table = image.ObjectAt<IMAGE_RESOURCE_DIRECTORY>(base + offset);
  if (table == nullptr || table->TimeDateStamp != 0 || table->NumberOfNamedEntries != 0)
    return false;
  const IMAGE_RESOURCE_DIRECTORY_ENTRY *rows = image.ObjectAt<IMAGE_RESOURCE_DIRECTORY_ENTRY>(
      base + offset + sizeof *table, table->NumberOfIdEntries);
  if (rows == nullptr) return false;
  for (WORD i = 0; i < table->NumberOfIdEntries; ++i)
    entries->push_back({rows[i].Id, rows[i].DataIsDirectory != 0, rows[i].OffsetToDirectory});
  return true;
}

// Exactly two resources, each named 1 under one language: a copy under another language would
// be found by some readers and not by others. No table carries a time stamp, so that two builds
// give the same bytes.
TEST_F(ModuleFile, CarriesExactlyTheMessageTableAndTheVersionBlock) {
  struct Resource {
    DWORD type;
    DWORD language;
  };
  // In the order of the type table, which is sorted by identifier.
  const Resource kResources[] = {
      {11 /* RT_MESSAGETABLE */, 0x0409},  // English (United States)
      {16 /* RT_VERSION */, 0x0419},
  };
  std::vector<ResourceEntry> types;
  ASSERT_TRUE(ReadResourceTable(image_, 0, &types)) << "the type table";
  ASSERT_EQ(types.size(), 2u);
  for (size_t i = 0; i < types.size(); ++i) {
    const Resource &row = kResources[i];
    SCOPED_TRACE("resource type " + std::to_string(row.type));
    EXPECT_EQ(types[i].id, row.type);
    ASSERT_TRUE(types[i].directory);
    std::vector<ResourceEntry> names, languages;
    ASSERT_TRUE(ReadResourceTable(image_, types[i].offset, &names)) << "the name table";
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].id, 1u);
    ASSERT_TRUE(names[0].directory);
    ASSERT_TRUE(ReadResourceTable(image_, names[0].offset, &languages)) << "the language table";
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0].id, row.language);
    EXPECT_FALSE(languages[0].directory);
  }
}

// The loaded module against its file: every export found by name is the one at its ordinal, at
// the address the file gives; decorated names and other ordinals find nothing.
TEST_F(ModuleFile, LoadedExportsByNameAndByOrdinalAgree) {
  const IMAGE_EXPORT_DIRECTORY *exports = image_.ObjectAt<IMAGE_EXPORT_DIRECTORY>(
      image_.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  ASSERT_NE(exports, nullptr);
  const DWORD *functions =
      image_.ObjectAt<DWORD>(exports->AddressOfFunctions, DWORD(kExports.size()));
  ASSERT_NE(functions, nullptr);
  const HMODULE module = LexsieveModule();
  for (const ImageExport &row : kExports) {
    SCOPED_TRACE(row.name);
    const FARPROC by_name = GetProcAddress(module, row.name);
    const FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(row.ordinal));
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, by_ordinal);
    EXPECT_EQ(reinterpret_cast<const char *>(by_name),
              reinterpret_cast<const char *>(module) + functions[row.ordinal - 1]);
  }
  for (const char *absent : {"_PasswordFilter@16", "PasswordFilter@16", "about@16", "_about@16",
                             "passwordfilter", "About", "DllMainCRTStartup"}) {
    EXPECT_EQ(GetProcAddress(module, absent), nullptr) << "got an export " << absent;
  }
  for (const WORD ordinal : {0, 5}) {
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr)
        << "got an export at ordinal " << ordinal;
  }
}

typedef BOOL(WINAPI *EntryRoutine)(HINSTANCE, DWORD, LPVOID);

// The loader ignores what the entry routine returns on every call but the process attach; the
// LSA host is no reason for the others to differ.
TEST_F(ModuleFile, EntryRoutineReportsSuccessForEveryReason) {
  const HMODULE module = LexsieveModule();
  const EntryRoutine entry = reinterpret_cast<EntryRoutine>(
      reinterpret_cast<char *>(module) + image_.headers().OptionalHeader.AddressOfEntryPoint);
  const struct {
    DWORD reason;
    const char *name;
  } kReasons[] = {{DLL_PROCESS_ATTACH, "process attach"},
                  {DLL_THREAD_ATTACH, "thread attach"},
                  {DLL_THREAD_DETACH, "thread detach"},
                  {DLL_PROCESS_DETACH, "process detach"}};
  for (const auto &row : kReasons) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(entry(module, row.reason, nullptr), TRUE);
  }
}

// A fresh copy of the file, loaded and unloaded with no call in between: the image is gone and
// no handle stays. The copy keeps the file name; the module under test stays loaded meanwhile.
TEST(ModuleLifetime, LoadingAndUnloadingLeavesNothingBehind) {
  char directory[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
  const std::string folder = std::string(directory) + "lexsieve-load";
  const RemovedAtEnd removed{folder};
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "\\Lexsieve.dll";
  ASSERT_TRUE(CopyFileA(ModulePath().c_str(), copy.c_str(), FALSE)) << GetLastError();

  const auto load_and_unload = [&copy]() {
    UniqueModule loaded(LoadLibraryA(copy.c_str()));
    ASSERT_TRUE(loaded) << "LoadLibraryA failed with " << GetLastError();
    ASSERT_NE(loaded.get(), LexsieveModule()) << "got the module under test, not the copy";
    // Freed here and checked: the unloading is what is tested.
    const HMODULE module = loaded.release();
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA(copy.c_str()), nullptr) << "still loaded after FreeLibrary";
    MEMORY_BASIC_INFORMATION region = {};
    ASSERT_NE(VirtualQuery(module, &region, sizeof region), 0u);
    EXPECT_EQ(region.State, DWORD(MEM_FREE)) << "the image is still mapped";
  };
  load_and_unload();  // the first load may allocate what the loader keeps for good
  const HandleSnapshot before = TakeHandleSnapshot();
  for (int round = 0; round < 3; ++round) load_and_unload();
  EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after unloading";

  EXPECT_TRUE(DeleteFileA(copy.c_str())) << "the file is still in use: " << GetLastError();
}

}  // namespace
