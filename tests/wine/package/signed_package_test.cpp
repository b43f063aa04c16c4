// A signed build under wine: the package that tests/wine/package/run signed with a throwaway
// certificate installs, and the signed module it puts in place still loads and screens. Whether
// the signatures verify is checked there, with osslsigncode; wine does not enforce signatures.
#include <gtest/gtest.h>
#include <windows.h>

#include <ntsecapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/wine/package/installer.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/owners.h"

namespace {

// The size of the image's certificate table (the security entry of its data directory), which
// holds the Authenticode signature; 0 for an unsigned image.
DWORD CertificateTableSize(const std::string &image) {
  if (image.size() < 0x40) return 0;
  DWORD header = 0;
  std::memcpy(&header, image.data() + 0x3C, sizeof header);
  if (header > image.size() || image.size() - header < sizeof(IMAGE_NT_HEADERS)) return 0;
  IMAGE_NT_HEADERS headers;
  std::memcpy(&headers, image.data() + header, sizeof headers);
  return headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size;
}

BOOLEAN Screen(PasswordFilterRoutine filter, const wchar_t *password) {
  UNICODE_STRING account = {0, 0, nullptr}, full_name = {0, 0, nullptr};
  std::wstring copy = password;
  const USHORT bytes = static_cast<USHORT>(copy.size() * sizeof(wchar_t));
  UNICODE_STRING text = {bytes, bytes, &copy[0]};
  return filter(&account, &full_name, &text, FALSE);
}

TEST(SignedPackage, InstallsAModuleThatLoadsAndScreens) {
  const char *package = std::getenv("LEXSIEVE_SIGNED_PACKAGE");
  ASSERT_NE(package, nullptr) << "run by tests/wine/package/run, which names the signed package";
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz(std::string("scecli\0rassfm\0\0", 15)));
  const InstallerRun install = RunInstaller("/i \"" + std::string(package) + "\" /norestart");
  ASSERT_EQ(install.status, kRestartRequired) << install.log;

  EXPECT_GT(CertificateTableSize(ReadWholeFile(ModulePath())), 0u) << "the module is not signed";
  EXPECT_GT(CertificateTableSize(ReadWholeFile(InstalledProgram())), 0u)
      << "the program is not signed";
  WriteWordList("Summer2024\nWinter2025\n");
  {
    UniqueModule module(LoadLibraryA(ModulePath().c_str()));
    ASSERT_TRUE(module) << "the signed module does not load, error " << GetLastError();
    auto filter = reinterpret_cast<PasswordFilterRoutine>(
        reinterpret_cast<void *>(GetProcAddress(module.get(), "PasswordFilter")));
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(Screen(filter, L"Winter2025")) << "a listed password was accepted";
    EXPECT_TRUE(Screen(filter, L"Winter2026")) << "a password not listed was refused";
  }
  DeleteWordList();

  const InstallerRun removal = RunInstaller("/x \"" + std::string(package) + "\" /norestart");
  EXPECT_EQ(removal.status, kRestartRequired) << removal.log;
  EXPECT_FALSE(TakeMachineState().module);
}

}  // namespace
