// The package as the LSA calls it: a password whose NT hash is in the store is refused, any other
// accepted, the code units hashed exactly as handed over, and a new store used from the next call.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"

namespace {

// Stored among random hashes, so that the lookup has buckets around them.
std::vector<unsigned char> StoreAmongRandomHashes(const std::vector<std::wstring> &passwords,
                                                  size_t random_count) {
  std::vector<StoreHash> hashes;
  for (const std::wstring &password : passwords) hashes.push_back(SystemNtHash(password));
  // The fixed seed gives the same random hashes on every run, so a failure can be repeated.
  std::mt19937_64 random(20);
  for (size_t i = 0; i < random_count; ++i) {
    StoreHash hash;
    for (unsigned char &byte : hash) byte = static_cast<unsigned char>(random());
    hashes.push_back(hash);
  }
  return WriteStore(hashes);
}

// Must stay above kStored, which copies it: globals in one file are initialised in the order of
// their definition.
const std::wstring kLongest(127, L'x');  // the longest password a domain accepts

const std::vector<std::wstring> kStored = {
    L"password",       L"Passw0rd!", L"",      L"\u00e9t\u00e9 2026", L"Stra\u00dfe",
    L"pass\U0001F511", L"a\xd800z",  kLongest, L"\u4f60\u597d123"};

TEST(HashesVerdicts, RefusesExactlyThePasswordsInTheStore) {
  const std::vector<Verdict> rows = {
      {"ASCII in the store", L"password", FALSE},
      {"with a symbol and a digit", L"Passw0rd!", FALSE},
      {"the empty password, in the store", L"", FALSE},
      {"accented, composed", L"\u00e9t\u00e9 2026", FALSE},
      {"the same accented, decomposed: other code units", L"e\u0301te\u0301 2026", TRUE},
      {"sharp s", L"Stra\u00dfe", FALSE},
      {"sharp s spelt out", L"Strasse", TRUE},
      {"outside the Basic Multilingual Plane", L"pass\U0001F511", FALSE},
      {"an unpaired surrogate, as the unit it is", L"a\xd800z", FALSE},
      {"the longest", kLongest, FALSE},
      {"one unit short of the longest", kLongest.substr(1), TRUE},
      {"Chinese and digits", L"\u4f60\u597d123", FALSE},
      {"letter case counts", L"Password", TRUE},
      {"a trailing space counts", L"password ", TRUE},
      {"a prefix", L"passwor", TRUE},
      {"not in the store", L"correct horse battery staple", TRUE},
  };
  for (size_t random_count : {size_t(0), size_t(5000), size_t(200000)}) {
    SCOPED_TRACE("the store holds " + std::to_string(random_count) + " random hashes as well");
    WriteStoreFile(StoreAmongRandomHashes(kStored, random_count));
    EventLogRecorder recorder(HashesModule());
    std::vector<DWORD> refusals;
    ExpectVerdicts(rows, recorder, &refusals);
  }
  DeleteStore();
}

// Length counts bytes: an odd Length hashes its whole units only, and nothing past Length is
// read, whatever MaximumLength says.
TEST(HashesVerdicts, OnlyTheUnitsWithinLengthAreHashed) {
  WriteStoreFile(StoreOf({L"abc"}));
  // Six letters and the terminator make 14 bytes, the maximum in the first three rows. Length 6 or
  // 7 gives three units, "abc", which is stored; 8 gives "abcd" and 4 gives "ab", which are not.
  wchar_t buffer[] = L"abcdef";
  const struct {
    const char *what;
    USHORT length, maximum;
    BOOLEAN verdict;
  } rows[] = {
      {"three units", 6, 14, FALSE},
      {"seven bytes: three units", 7, 14, FALSE},
      {"four units", 8, 14, TRUE},
      {"two units", 4, 4, TRUE},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    UNICODE_STRING password = {row.length, row.maximum, buffer};
    EXPECT_EQ(HashesFilterExport()(nullptr, nullptr, &password, FALSE), row.verdict);
  }
  // The empty password is now the only one stored, so a refusal shows that a null buffer was still
  // hashed as zero units and looked up, not waved through.
  WriteStoreFile(StoreOf({L""}));
  UNICODE_STRING none = {0, 0, nullptr};
  EXPECT_EQ(HashesFilterExport()(nullptr, nullptr, &none, TRUE), FALSE)
      << "no buffer and no length: the empty password, as a set operation";
  DeleteStore();
}

TEST(HashesVerdicts, EveryCallUsesTheStoreAsItIsThen) {
  EventLogRecorder recorder(HashesModule());
  const struct {
    const char *what;
    std::vector<std::wstring> store;  // empty: no store
    BOOLEAN first, second;
    std::vector<DWORD> events;
  } rows[] = {
      {"a store with the first", {L"first"}, FALSE, TRUE, {7}},
      {"replaced by one with the second", {L"second"}, TRUE, FALSE, {7, 7}},
      {"removed", {}, TRUE, TRUE, {7, 7, 1, 1}},
      {"placed again with both", {L"first", L"second"}, FALSE, FALSE, {7, 7, 1, 1, 7, 7}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    if (row.store.empty()) {
      DeleteStore();
    } else {
      WriteStoreFile(StoreOf(row.store));
    }
    EXPECT_EQ(ScreenHash(L"first"), row.first);
    EXPECT_EQ(ScreenHash(L"second"), row.second);
    EXPECT_EQ(recorder.identifiers(), row.events);
  }
  DeleteStore();
}

// A store past 4 GiB, made as a sparse file: one bucket of 2^28 + 5 entries, zero hashes but
// for the last, the password's. The lookup reads it at offsets that no 32-bit view could hold.
TEST(HashesVerdicts, AStorePastFourGigabytesIsReadWhereverTheHashIs) {
  const uint64_t entries = (uint64_t(1) << 28) + 5;
  std::vector<unsigned char> head = WriteStore({}, 0);
  PutStoreU64(head, kFieldEntryCount, entries);
  PutStoreU64(head, kStoreIndexOffset + 8, entries);
  SealStoreHeader(head);
  const StoreHash last = SystemNtHash(L"at the very end");
  ASSERT_TRUE(WriteLargeFile(HashStorePath(), head.size() + entries * kStoreHashSize,
                             std::string(head.begin(), head.end()),
                             std::string(last.begin(), last.end())));
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(ScreenHash(L"at the very end"), FALSE);
  EXPECT_EQ(ScreenHash(L"elsewhere"), TRUE);
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{7}) << "the refusal's event only";
  DeleteStore();
}

// The LSA's start succeeds whatever the store: without one, it says so with event 1 (the start's
// events are tested with the others).
TEST(HashesExports, TheNotificationsSucceed) {
  typedef BOOLEAN(NTAPI * Initialize)();
  typedef NTSTATUS(NTAPI * Notify)(PUNICODE_STRING, ULONG, PUNICODE_STRING);
  const Initialize initialize = reinterpret_cast<Initialize>(
      reinterpret_cast<void *>(GetProcAddress(HashesModule(), "InitializeChangeNotify")));
  const Notify notify = reinterpret_cast<Notify>(
      reinterpret_cast<void *>(GetProcAddress(HashesModule(), "PasswordChangeNotify")));
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(notify, nullptr);
  DeleteStore();
  {
    EventLogRecorder recorder(HashesModule());
    EXPECT_EQ(initialize(), TRUE);
    EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{1});
  }
  wchar_t name[] = L"user", secret[] = L"secret";
  UNICODE_STRING user = {8, 8, name}, password = {12, 12, secret};
  EXPECT_EQ(notify(&user, 1001, &password), 0);
  EXPECT_EQ(notify(nullptr, 0, nullptr), 0) << "nothing is read";
}

}  // namespace
