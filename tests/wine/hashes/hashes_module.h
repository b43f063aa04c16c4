// LexsieveHashes.dll as ./dev build produced it, installed into the system directory of the test
// prefix, and the store "allhashes" beside it.
#pragma once

#include <windows.h>

#include <ntsecapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_store/tests/store_writer.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/module_under_test.h"

// Copies the built package into the system directory. Called once, before any test.
bool InstallHashesModule();

// The installed package, loaded from the system directory on first use, and its exports.
HMODULE HashesModule();
PasswordFilterRoutine HashesFilterExport();

// Replaces "allhashes" with exactly these bytes, or removes it.
void WriteStoreFile(const std::vector<unsigned char> &bytes);
void DeleteStore();

// The package's PasswordFilter with a real UNICODE_STRING that holds the password without a
// terminating zero; with an account's name as the LSA passes it, or with an empty one.
BOOLEAN ScreenHash(const std::wstring &password);
BOOLEAN ScreenHashAs(UNICODE_STRING *account, const std::wstring &password);

// A password and the package's verdict on it: FALSE refuses.
struct Verdict {
  const char *what;
  std::wstring password;
  BOOLEAN verdict;
};

// Screens each row's password in turn and expects its verdict; each refusal writes event 7, and
// no other event is written. The identifiers that the recorder, watching the package, holds by
// then are those in events and those added to it.
void ExpectVerdicts(const std::vector<Verdict> &rows, const EventLogRecorder &recorder,
                    std::vector<DWORD> *events);

// The package's InitializeChangeNotify, as the LSA calls it when it starts the package.
BOOLEAN StartPackage();

// The NT hash as the system computes it (advapi32's SystemFunction007, wine's own MD4): the
// package's hash is not used to build the stores it is tested against.
StoreHash SystemNtHash(const std::wstring &password);

// A store holding the system's NT hashes of these passwords, enforcing or audit-only.
std::vector<unsigned char> StoreOf(const std::vector<std::wstring> &passwords,
                                   uint32_t mode = kStoreModeEnforce);

// The fixture of the tests that write the store: each starts without one.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override { DeleteStore(); }
  void TearDown() override { DeleteStore(); }
};
