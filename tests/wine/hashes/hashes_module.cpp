/*
 * Drives the installed package through its exports and makes the stores it reads. The module
 * handle is cached on first use, so installation has to come before any call that needs it. A
 * test's passwords are hashed by the system, packed into store bytes and written to the store's
 * path, where later screenings find them.
 */
#include "tests/wine/hashes/hashes_module.h"

#include <memory>

#include "tests/wine/support/files.h"

bool InstallHashesModule() {
  return CopyFileA(LEXSIEVE_HASHES_MODULE, HashesModulePath().c_str(), FALSE) != 0;
}

HMODULE HashesModule() {
  // A failed load is cached too: null then stays for the whole run.
  static HMODULE module = LoadLibraryA(HashesModulePath().c_str());
  return module;
}

PasswordFilterRoutine HashesFilterExport() {
  return reinterpret_cast<PasswordFilterRoutine>(
      reinterpret_cast<void *>(GetProcAddress(HashesModule(), "PasswordFilter")));
}

void WriteStoreFile(const std::vector<unsigned char> &bytes) {
  // The iterator range keeps zero bytes inside the store, which a C string would cut at.
  WriteWholeFile(HashStorePath(), std::string(bytes.begin(), bytes.end()));
}

// The result is ignored, so a store that is already absent is no error.
void DeleteStore() { DeleteFileA(HashStorePath().c_str()); }

BOOLEAN ScreenHashAs(UNICODE_STRING *account, const std::wstring &password) {
  const size_t units = password.size();
  std::unique_ptr<wchar_t[]> exact(new wchar_t[units ? units : 1]);
  for (size_t i = 0; i < units; ++i) exact[i] = password[i];
  // Length counts bytes: "stored" has 6 units, so 12. Beyond 32767 units the cast would wrap.
  const USHORT bytes = static_cast<USHORT>(units * sizeof(wchar_t));
  UNICODE_STRING full_name = {0, 0, nullptr};
  UNICODE_STRING secret = {bytes, bytes, units ? exact.get() : nullptr};
  return HashesFilterExport()(account, &full_name, &secret, FALSE);
}

BOOLEAN ScreenHash(const std::wstring &password) {
  UNICODE_STRING account = {0, 0, nullptr};
  return ScreenHashAs(&account, password);
}

void ExpectVerdicts(const std::vector<Verdict> &rows, const EventLogRecorder &recorder,
                    std::vector<DWORD> *events) {
  for (const Verdict &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ScreenHash(row.password), row.verdict);
    // Expected from the row, not from the actual verdict. With {5} passed in and verdicts FALSE,
    // TRUE, FALSE, the recorder must hold {5, 7, 7}.
    if (row.verdict == FALSE) events->push_back(7);
  }
  EXPECT_EQ(recorder.identifiers(), *events) << "event 7 for each refusal, no other";
}

BOOLEAN StartPackage() {
  typedef BOOLEAN(NTAPI * Initialize)();
  const Initialize initialize = reinterpret_cast<Initialize>(
      reinterpret_cast<void *>(GetProcAddress(HashesModule(), "InitializeChangeNotify")));
  if (initialize == nullptr) {
    ADD_FAILURE() << "no InitializeChangeNotify";
    return FALSE;
  }
  return initialize();
}

StoreHash SystemNtHash(const std::wstring &password) {
  typedef NTSTATUS(WINAPI * NtHashRoutine)(const UNICODE_STRING *, LPBYTE);
  static const NtHashRoutine routine = reinterpret_cast<NtHashRoutine>(
      reinterpret_cast<void *>(GetProcAddress(LoadLibraryA("advapi32.dll"), "SystemFunction007")));
  StoreHash hash{};
  std::wstring copy = password;
  UNICODE_STRING units = {static_cast<USHORT>(copy.size() * 2),
                          static_cast<USHORT>(copy.size() * 2), copy.empty() ? nullptr : &copy[0]};
  // A missing routine is not called; the failure is non-fatal, so the zeroed hash is still
  // returned.
  if (routine == nullptr || routine(&units, hash.data()) != 0) ADD_FAILURE() << "no system NT hash";
  return hash;
}

std::vector<unsigned char> StoreOf(const std::vector<std::wstring> &passwords, uint32_t mode) {
  std::vector<StoreHash> hashes;
  for (const std::wstring &password : passwords) hashes.push_back(SystemNtHash(password));
  return WriteStore(hashes, StoreIndexBitsFor(hashes.size()), mode);
}
