// The package's file as the LSA's loader and the event viewer see it.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/image/image_checks.h"
#include "tests/wine/image/image_file.h"
#include "tools/common/owners.h"

namespace {

// The message table's text of an event, as it stands (insertions not filled); empty for none.
std::string EventText(HMODULE module, DWORD identifier) {
  char text[2048] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                     identifier, 0, text, sizeof text, nullptr);
  return std::string(text, length);
}

class HashesImage : public testing::Test {
 protected:
  // The installed file as the event viewer loads it for its texts.
  static UniqueModule DataFile() {
    return UniqueModule(
        LoadLibraryExA(HashesModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  }
  void SetUp() override {
    ASSERT_TRUE(image_.Read(HashesModulePath())) << "cannot read " << HashesModulePath();
  }
  ImageFile image_;
};

TEST_F(HashesImage, ExportsThePackagesThreeEntries) {
  // In the order of the export name table, which sorts them by name.
  ExpectExports(image_, "LexsieveHashes.DLL",
                {{2, "InitializeChangeNotify"}, {3, "PasswordChangeNotify"},
                 {1, "PasswordFilter"}});
}

// Each call the package makes to the system, and no other: a new one is a decision, and the
// tests that replace the package's imports must cover it.
TEST_F(HashesImage, ImportsOnlyTheCallsItMakes) {
  const ImportedCalls expected = {
      {"ADVAPI32.DLL", {"DeregisterEventSource", "RegisterEventSourceW", "ReportEventW"}},
      {"KERNEL32.DLL",
       {"CloseHandle", "CreateFileA", "GetFileSizeEx", "GetSystemDirectoryA", "ReadFile",
#if defined(__i386__)
        "RtlUnwind"}},  // the x86 guard's unwinding
#else
        "RtlUnwindEx"}},  // the x64 guard's unwinding
#endif
  };
  ImportedCalls imported;
  ASSERT_NO_FATAL_FAILURE(ReadImports(image_, &imported));
  EXPECT_EQ(imported, expected);
}

// As for Lexsieve.dll: no section of the package's own is written to.
TEST_F(HashesImage, HoldsNoWritableDataOfItsOwn) { ExpectNoWritableDataOfItsOwn(image_); }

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
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
}

// Each error text says what is wrong and what to do: it names the store and the verb that places
// one, and ends in CR LF as the event viewer shows it.
TEST_F(HashesImage, EachErrorTextNamesTheStoreAndTheRemedy) {
  const UniqueModule data_file = DataFile();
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
    const std::string message = EventText(data_file.get(), row.identifier);
    ASSERT_GT(message.size(), 2u) << "no text, error " << GetLastError();
    EXPECT_NE(message.find("allhashes"), std::string::npos) << message;
    EXPECT_NE(message.find(row.fault), std::string::npos) << message;
    EXPECT_NE(message.find("lexsieve update-hashes"), std::string::npos) << message;
    EXPECT_EQ(message.find('%'), std::string::npos) << "an error event has no insertion";
    EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  }
}

// The events of the package at work: the store in use in either mode, with its four figures, and
// a breached password refused or, in an audit-only store, the "would have refused" form, naming
// the account. Identifiers past the eight have no text.
TEST_F(HashesImage, EachEventOfThePackageAtWorkHasItsText) {
  const UniqueModule data_file = DataFile();
  ASSERT_TRUE(data_file) << "LoadLibraryExA failed with " << GetLastError();
  const struct {
    DWORD identifier;
    std::vector<const char *> words;
    int insertions;  // %1 to %N
  } kTexts[] = {
      {5, {"started with the breached-password store allhashes", "%1 entries", "digest %2",
           "minimum count %3", "built from inputs of %4", "Mode: enforce", "event 7"},
       4},
      {6, {"started with the breached-password store allhashes", "%1 entries", "digest %2",
           "minimum count %3", "built from inputs of %4", "Mode: audit only", "event 8",
           "lexsieve update-hashes STORE"},
       4},
      {7, {"refused the new password of account \"%1\"", "allhashes"}, 1},
      {8, {"would have refused the new password of account \"%1\"", "audit-only",
           "was accepted", "lexsieve update-hashes STORE"},
       1},
  };
  for (const auto &row : kTexts) {
    SCOPED_TRACE("identifier " + std::to_string(row.identifier));
    const std::string message = EventText(data_file.get(), row.identifier);
    ASSERT_GT(message.size(), 2u) << "no text, error " << GetLastError();
    for (const char *words : row.words) {
      EXPECT_NE(message.find(words), std::string::npos) << "no \"" << words << "\" in " << message;
    }
    for (int n = 1; n <= 9; ++n) {
      EXPECT_EQ(message.find("%" + std::to_string(n)) != std::string::npos, n <= row.insertions)
          << "insertion %" << n << " in " << message;
    }
    EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  }
  EXPECT_EQ(EventText(data_file.get(), 9), "");
}

}  // namespace
