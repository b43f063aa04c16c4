// The package's file as the LSA's loader and the event viewer see it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/image/image_file.h"
#include "tools/common/owners.h"

namespace {

// Reads the built module from disk and compares its exports, imports, section flags, version block
// and message texts with fixed expectations. The fixture reads the image afresh before each test
// and stops the test if that fails. The first three tests work on that image, following relative
// addresses from a directory or walking the section headers. The last two hand the module's path
// to the system's version and message functions instead, so no test here calls into the package.
class HashesImage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_.Read(HashesModulePath())) << "cannot read " << HashesModulePath();
  }
  ImageFile image_;
};

TEST_F(HashesImage, ExportsThePackagesThreeEntries) {
  // The rows follow the export name table, which is sorted by name, so row i can be compared with
  // names[i]. The ordinals therefore come out as 2, 3, 1.
  const struct {
    WORD ordinal;
    const char *name;
  } kExports[] = {
      {2, "InitializeChangeNotify"}, {3, "PasswordChangeNotify"}, {1, "PasswordFilter"}};
  const DWORD count = sizeof kExports / sizeof kExports[0];
  const IMAGE_EXPORT_DIRECTORY *exports = image_.ObjectAt<IMAGE_EXPORT_DIRECTORY>(
      image_.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  ASSERT_NE(exports, nullptr) << "no export directory in the file";
  EXPECT_EQ(image_.StringAt(exports->Name), "LexsieveHashes.DLL");
  EXPECT_EQ(exports->TimeDateStamp, 0u) << "a link time in the export directory";
  // Both counts must hold before the arrays are read with count elements. Equal counts also rule
  // out an entry exported by ordinal alone.
  ASSERT_EQ(exports->NumberOfFunctions, count);
  ASSERT_EQ(exports->NumberOfNames, count);
  const DWORD *functions = image_.ObjectAt<DWORD>(exports->AddressOfFunctions, count);
  const DWORD *names = image_.ObjectAt<DWORD>(exports->AddressOfNames, count);
  const WORD *ordinals = image_.ObjectAt<WORD>(exports->AddressOfNameOrdinals, count);
  ASSERT_TRUE(functions != nullptr && names != nullptr && ordinals != nullptr);
  for (DWORD i = 0; i < count; ++i) {
    SCOPED_TRACE(kExports[i].name);
    EXPECT_EQ(image_.StringAt(names[i]), kExports[i].name);
    // The table holds indexes into the functions array, not public ordinals; Base makes up the
    // difference. With a Base of 1, InitializeChangeNotify has index 1 and ordinal 2.
    EXPECT_EQ(ordinals[i] + exports->Base, kExports[i].ordinal);
    const IMAGE_SECTION_HEADER *code = image_.SectionOf(functions[ordinals[i]]);
    ASSERT_NE(code, nullptr);
    // A forwarder's address points at a string inside the export directory rather than at code, so
    // the section's execute flag tells the two apart.
    EXPECT_TRUE(code->Characteristics & IMAGE_SCN_MEM_EXECUTE) << "not code, or a forwarder";
  }
}

TEST_F(HashesImage, ImportsOnlyFromKernel32AndAdvapi32) {
  const IMAGE_DATA_DIRECTORY &where = image_.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::set<std::string> imported;
  // The directory carries no count: the walk ends at the descriptor whose Name is zero, and the
  // assertion below ends it if none comes before the section does.
  for (DWORD at = where.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const IMAGE_IMPORT_DESCRIPTOR *library = image_.ObjectAt<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(library, nullptr) << "the import directory runs past its section";
    if (library->Name == 0) break;
    std::string name = image_.StringAt(library->Name);
    // Library names compare without regard to case, so they are folded first. The cast matters
    // because toupper is undefined for a negative char.
    for (char &c : name) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(imported.insert(name).second) << name << " is listed twice";
  }
  // Comparing whole sets catches a library too many as well as one that is missing.
  EXPECT_EQ(imported, (std::set<std::string>{"ADVAPI32.DLL", "KERNEL32.DLL"}));
}

// As for Lexsieve.dll: ld marks .idata writable for the loader and .rsrc out of habit; a global
// of the package's own would bring a section of its own.
TEST_F(HashesImage, HoldsNoWritableDataOfItsOwn) {
  const std::set<std::string> writable_by_the_linker = {".idata", ".rsrc"};
  for (WORD i = 0; i < image_.section_count(); ++i) {
    const IMAGE_SECTION_HEADER &section = image_.sections()[i];
    const std::string name = SectionName(section);
    SCOPED_TRACE(name);
    EXPECT_FALSE(section.Characteristics & IMAGE_SCN_CNT_UNINITIALIZED_DATA) << "zero-filled data";
    if (section.Characteristics & IMAGE_SCN_MEM_WRITE) {
      EXPECT_EQ(writable_by_the_linker.count(name), 1u) << "a writable section";
    }
    // These names are refused even when the section is read-only, which the flag checks above
    // would let through.
    EXPECT_TRUE(name != ".data" && name != ".bss" && name != ".tls" && name != ".CRT");
  }
}

// Looks under one language and code page key only, for example
// \StringFileInfo\040904b0\FileVersion. A missing string comes back empty, so the caller's
// comparison fails under that row's name. The value points into block and is copied out here.
std::string VersionString(const std::vector<unsigned char> &block, const char *name) {
  void *value = nullptr;
  UINT size = 0;
  const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(block.data(), path.c_str(), &value, &size) || size == 0) return "";
  return static_cast<const char *>(value);
}

TEST_F(HashesImage, VersionBlockDescribesThePackage) {
  const DWORD size = GetFileVersionInfoSizeA(HashesModulePath().c_str(), nullptr);
  ASSERT_NE(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(HashesModulePath().c_str(), 0, size, block.data()));
  const struct {
    const char *name;
    const char *value;
  } kStrings[] = {
      {"FileDescription", "Lexsieve breached-password filter (NT hash store)"},
      {"InternalName", "LexsieveHashes"},
      {"OriginalFilename", "LexsieveHashes.dll"},
      {"CompanyName", "Lexsieve Project"},
      {"FileVersion", "1, 0, 0, 1"},
  };
  for (const auto &row : kStrings) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VersionString(block, row.name), row.value);
  }
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &fixed_size));
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
  // Each half packs two 16-bit numbers, the higher one first: 0x00010000 is 1 and 0, 0x00000001 is
  // 0 and 1, which together match the FileVersion string 1, 0, 0, 1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
}

// Each event text says what is wrong and what to do: it names the store and the verb that places
// one, and ends in CR LF as the event viewer shows it. Identifiers past the four have no text.
TEST_F(HashesImage, EachEventTextNamesTheStoreAndTheRemedy) {
  // Loading as a data file gives FormatMessageA access to the message table without running the
  // module's entry point.
  const UniqueModule data_file(
      LoadLibraryExA(HashesModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(data_file) << "LoadLibraryExA failed with " << GetLastError();
  const struct {
    DWORD identifier;
    const char *fault;  // the words that tell the failures apart
  } kTexts[] = {{1, "not found"},
                {2, "signature, format version or hash kind"},
                {3, "damaged"},
                {4, "could not be read"}};
  for (const auto &row : kTexts) {
    SCOPED_TRACE("identifier " + std::to_string(row.identifier));
    char text[1024] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, data_file.get(),
                       row.identifier, 0, text, sizeof text, nullptr);
    // This also protects the substr below, whose start would wrap round for a message shorter than
    // two characters.
    ASSERT_GT(length, 2u) << "no text, error " << GetLastError();
    const std::string message(text, length);
    EXPECT_NE(message.find("allhashes"), std::string::npos) << message;
    EXPECT_NE(message.find(row.fault), std::string::npos) << message;
    EXPECT_NE(message.find("lexsieve update-hashes"), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  }
  char text[64];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                           data_file.get(), 5, 0, text, sizeof text, nullptr),
            0u);
}

}  // namespace
