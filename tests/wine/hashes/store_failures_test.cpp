// An unusable store accepts the password and writes one error event per call, under the package's
// own source; each system call of the screening made to fail in turn does the same, or for the
// event log's own calls nothing else; no handle is left on any of these paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/event_checks.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/handle_ledger.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/resource_checks.h"
#include "tools/common/owners.h"

namespace {

// The events' identifiers, as the message table numbers them.
const DWORD kMissing = 1, kNotAStore = 2, kDamaged = 3, kUnreadable = 4, kInUse = 5, kRefused = 7;

// GoodStore holds this password, so a sound store refuses it. When a test sees it accepted, the
// failure that was set up must be the reason; a password outside the store would be accepted
// either way.
const std::wstring kStoredPassword = L"stored";

// Builds a sound store of 301 passwords in memory. Tests damage their own copy before writing it,
// so no row inherits the damage of the one before.
std::vector<unsigned char> GoodStore() {
  std::vector<std::wstring> passwords = {kStoredPassword};
  for (int i = 0; i < 300; ++i) passwords.push_back(L"filler " + std::to_wstring(i));
  return StoreOf(passwords);
}

// Changes every index record, whichever one a lookup reads.
void ForEachIndexRecord(std::vector<unsigned char> &store, void (*change)(unsigned char *record)) {
  // The header gives the number of index bits, and the index has two to that power records: 8 bits
  // would mean 256. The shift is done in 64 bits, so it does not overflow at 32.
  const uint32_t bits = LoadStoreU32(store.data() + kFieldIndexBits);
  for (uint64_t i = 0; i < (uint64_t(1) << bits); ++i) {
    change(store.data() + kStoreIndexOffset + i * kStoreIndexRecordSize);
  }
}

// Writes the low byte first, whatever the alignment of the address: 0x0102 becomes 02 01 followed
// by six zero bytes.
void PutU64(unsigned char *at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

struct UnusableStore {
  const char *what;
  void (*damage)(std::vector<unsigned char> &store);  // null: no store at all
  DWORD identifier;
  // The LSA's start reads the header alone: a store whose damage only a lookup meets is in use
  // there (event 5) until a call finds the damage. 0: the same event as a call's.
  DWORD at_start = 0;
};

const UnusableStore kUnusableStores[] = {
    {"no allhashes in the system directory", nullptr, kMissing},
    {"allhashes of 0 bytes", [](std::vector<unsigned char> &s) { s.clear(); }, kNotAStore},
    {"a short header", [](std::vector<unsigned char> &s) { s.resize(100); }, kDamaged},
    {"a wrong signature", [](std::vector<unsigned char> &s) { s[0] = 'M'; }, kNotAStore},
    {"format version 3",
     [](std::vector<unsigned char> &s) {
       PutStoreU32(s, kFieldVersion, 3);
       SealStoreHeader(s);
     },
     kNotAStore},
    {"a store of the earlier format, version 1",
     [](std::vector<unsigned char> &s) {
       PutStoreU32(s, kFieldVersion, kStoreOldFormatVersion);
       std::fill(s.begin() + kFieldMinimumCount, s.begin() + kStoreHeaderFieldsSize, 0);
     },
     kNotAStore},
    {"hash kind 2",
     [](std::vector<unsigned char> &s) {
       PutStoreU32(s, kFieldHashKind, 2);
       SealStoreHeader(s);
     },
     kNotAStore},
    {"a header field changed after its checksum",
     [](std::vector<unsigned char> &s) { PutStoreU64(s, kFieldHashLines, 1); }, kDamaged},
    {"mode 7",
     [](std::vector<unsigned char> &s) {
       PutStoreU32(s, kFieldMode, 7);
       SealStoreHeader(s);
     },
     kDamaged},
    {"no entry", [](std::vector<unsigned char> &s) { s = WriteFlawedStore({}, StoreFlaw::kNoEntries); },
     kDamaged},
    {"a word list in its place",
     [](std::vector<unsigned char> &s) {
       const std::string words = "password\r\nstored\r\n";
       s.assign(words.begin(), words.end());
     },
     kNotAStore},
    {"a count that disagrees with the size",
     [](std::vector<unsigned char> &s) {
       PutStoreU64(s, kFieldEntryCount, LoadStoreU64(s.data() + kFieldEntryCount) + 1);
       SealStoreHeader(s);
     },
     kDamaged},
    {"the last entry cut short", [](std::vector<unsigned char> &s) { s.resize(s.size() - 8); },
     kDamaged},
    {"index records pointing past the entries",
     [](std::vector<unsigned char> &s) {
       ForEachIndexRecord(s, [](unsigned char *record) { PutU64(record + 8, uint64_t(1) << 40); });
     },
     kDamaged, kInUse},
    {"index records ending before they start",
     [](std::vector<unsigned char> &s) {
       ForEachIndexRecord(
           s, [](unsigned char *record) { PutU64(record, LoadStoreU64(record + 8) + 1); });
     },
     kDamaged, kInUse},
};

class StoreFailures : public StoreTest {};

void PlaceStore(const UnusableStore &row) {
  if (row.damage == nullptr) {
    DeleteStore();
  } else {
    std::vector<unsigned char> store = GoodStore();
    row.damage(store);
    WriteStoreFile(store);
  }
}

// At the LSA's start, the package names what is wrong with the store by the event a call writes.
TEST_F(StoreFailures, EachUnusableStoreAcceptsWithItsEventOncePerCallAndAtTheStart) {
  for (const UnusableStore &row : kUnusableStores) {
    SCOPED_TRACE(row.what);
    PlaceStore(row);
    const HandleLedger ledger(HashesModule());
    const HandleSnapshot before = TakeHandleSnapshot();
    {
      EventLogRecorder recorder(HashesModule());
      for (int call = 0; call < 10; ++call) {
        EXPECT_EQ(ScreenHash(kStoredPassword), TRUE) << "call " << call;
        EXPECT_EQ(ScreenHash(L"other"), TRUE) << "call " << call;
      }
      ExpectOneErrorEventPerCall(recorder, 20, "LexsieveHashes", row.identifier);
    }
    EventLogRecorder recorder(HashesModule());
    EXPECT_EQ(StartPackage(), TRUE) << "the LSA loads the package whatever its store";
    if (row.at_start == kInUse) {
      EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kInUse});
    } else {
      ExpectOneErrorEventPerCall(recorder, 1, "LexsieveHashes", row.identifier);
    }
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a handle leaked";
    EXPECT_EQ(ledger.outstanding(), 0u);
    EXPECT_EQ(ledger.strays(), 0u);
  }
  // The same store undamaged refuses, with the refusal's event only.
  WriteStoreFile(GoodStore());
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE);
  EXPECT_EQ(ScreenHash(L"other"), TRUE);
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kRefused});
}

// A store that another program holds open for writing cannot be opened with read sharing.
TEST_F(StoreFailures, AStoreHeldOpenForWritingCountsAsMissing) {
  WriteStoreFile(GoodStore());
  // The writer itself allows other readers; the conflict comes from its write access, which a
  // reader that shares only reading does not tolerate.
  UniqueFile writer(CreateFileA(HashStorePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  {
    EventLogRecorder recorder(HashesModule());
    EXPECT_EQ(ScreenHash(kStoredPassword), TRUE);
    EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kMissing});
  }
  writer.reset();
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE) << "usable again once the writer is gone";
}

// The system calls in the order the package makes them. Every one is replaced for the whole test
// by the kit's wrapper, which counts it and passes it on, unless it is the one made to fail.
const SystemCall kSystemCalls[] = {SystemCall::kGetSystemDirectoryA, SystemCall::kCreateFileA,
                                   SystemCall::kGetFileSizeEx, SystemCall::kReadFile};
const size_t kSystemCallCount = sizeof kSystemCalls / sizeof kSystemCalls[0];

enum EventLogFailure { kEventLogWorks, kRegistrationFails, kReportFails };

struct InjectionCase {
  const char *what;
  CallFailure failure;
  EventLogFailure event_log;
  bool store_present;
  DWORD identifier;                  // the event written, or 0 for none
  unsigned calls[kSystemCallCount];  // how often each call is made
  BOOLEAN verdict = TRUE;            // of a screening
};

// A lookup reads three times: the header, the index record and the bucket (reads 0, 1 and 2).
const InjectionCase kInjections[] = {
    {"GetSystemDirectoryA fails", ReportingDirectory(0), kEventLogWorks, true, kMissing,
     {1, 0, 0, 0}},
    {"GetSystemDirectoryA needs more than 260 bytes", ReportingDirectory(300), kEventLogWorks, true,
     kMissing, {1, 0, 0, 0}},
    {"a system directory too long to add \\allhashes", ReportingDirectory(250), kEventLogWorks,
     true, kMissing, {1, 0, 0, 0}},
    {"CreateFileA fails", Failing(SystemCall::kCreateFileA), kEventLogWorks, true, kMissing,
     {1, 1, 0, 0}},
    {"GetFileSizeEx fails", Failing(SystemCall::kGetFileSizeEx), kEventLogWorks, true, kUnreadable,
     {1, 1, 1, 0}},
    {"the header's read fails", FailingOnce(SystemCall::kReadFile, 0), kEventLogWorks, true,
     kUnreadable, {1, 1, 1, 1}},
    {"the index record's read fails", FailingOnce(SystemCall::kReadFile, 1), kEventLogWorks, true,
     kUnreadable, {1, 1, 1, 2}},
    {"the bucket's read fails", FailingOnce(SystemCall::kReadFile, 2), kEventLogWorks, true,
     kUnreadable, {1, 1, 1, 3}},
    {"the header's read comes back short", ReadingShort(0), kEventLogWorks, true, kUnreadable,
     {1, 1, 1, 1}},
    {"the bucket's read comes back short", ReadingShort(2), kEventLogWorks, true, kUnreadable,
     {1, 1, 1, 3}},
    {"RegisterEventSourceW fails", kNothingFails, kRegistrationFails, false, 0, {1, 1, 0, 0}},
    {"ReportEventW fails", kNothingFails, kReportFails, false, kMissing, {1, 1, 0, 0}},
    // The refusal's event is a report of the verdict, not a part of it.
    {"RegisterEventSourceW fails for a refusal's event", kNothingFails, kRegistrationFails, true, 0,
     {1, 1, 1, 3}, FALSE},
    {"ReportEventW fails for a refusal's event", kNothingFails, kReportFails, true, kRefused,
     {1, 1, 1, 3}, FALSE},
};

// The start reads the header once: of the screening's rows, those that fail a call up to the
// header's read apply to it as they stand, and its event log's failures are its own.
std::vector<InjectionCase> StartInjections() {
  std::vector<InjectionCase> rows;
  for (const InjectionCase &row : kInjections) {
    const SystemCall failing = row.failure.call;
    const bool before_the_lookup =
        failing != SystemCall::kNone && (failing != SystemCall::kReadFile || row.failure.first == 0);
    if (before_the_lookup) rows.push_back(row);
  }
  rows.push_back(
      {"RegisterEventSourceW fails", kNothingFails, kRegistrationFails, true, 0, {1, 1, 1, 1}});
  rows.push_back({"ReportEventW fails", kNothingFails, kReportFails, true, kInUse, {1, 1, 1, 1}});
  return rows;
}

// Runs each row with its call made to fail through the wrappers, and checks what the row says;
// returns how many rows ran.
int RunInjections(InjectedCalls &calls, const InjectionCase *rows, size_t count,
                  BOOLEAN (*call_package)()) {
  EXPECT_EQ(calls.missing(), "") << "calls the package does not import";
  int injected = 0;
  for (const InjectionCase *row = rows; row != rows + count; ++row) {
    SCOPED_TRACE(row->what);
    if (row->store_present) {
      WriteStoreFile(GoodStore());
    } else {
      DeleteStore();
    }
    EventLogRecorder recorder(HashesModule(), row->event_log == kRegistrationFails);
    if (row->event_log == kReportFails) recorder.RefuseReports();
    const HandleLedger ledger(HashesModule());
    const HandleSnapshot before = TakeHandleSnapshot();
    calls.Fail(row->failure);

    EXPECT_EQ(call_package(), row->verdict);
    calls.StopFailing();
    ++injected;

    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the call";
    EXPECT_EQ(ledger.outstanding(), 0u) << "a handle the package obtained is still open";
    const std::vector<DWORD> expected =
        row->identifier ? std::vector<DWORD>{row->identifier} : std::vector<DWORD>{};
    EXPECT_EQ(recorder.identifiers(), expected);
    for (size_t call = 0; call < kSystemCallCount; ++call) {
      EXPECT_EQ(calls.count(kSystemCalls[call]), row->calls[call])
          << InjectedCalls::Name(kSystemCalls[call]) << " calls";
    }
    const size_t registered =
        row->event_log == kRegistrationFails ? 0 : recorder.registrations().size();
    EXPECT_EQ(recorder.deregistrations().size(), registered);
  }
  return injected;
}

BOOLEAN ScreenStoredPassword() { return ScreenHash(kStoredPassword); }

TEST_F(StoreFailures, EachFailingCallAcceptsWritesItsEventAndLeaksNothing) {
  InjectedCalls calls(HashesModule(), kSystemCalls);
  const int injected = RunInjections(calls, kInjections,
                                     sizeof kInjections / sizeof kInjections[0],
                                     &ScreenStoredPassword);
  std::printf("%d failures injected into the screening path\n", injected);

  // With nothing failing, the same wrappers pass every call on and the store refuses again.
  WriteStoreFile(GoodStore());
  calls.ResetCounts();
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE);
  EXPECT_EQ(calls.count(SystemCall::kReadFile), 3u) << "header, index record, bucket";
  EXPECT_EQ(calls.first_read_size(), kStoreHeaderFieldsSize) << "every field of the header";
}

TEST_F(StoreFailures, EachFailingCallAtTheStartWritesItsEventAndLeaksNothing) {
  InjectedCalls calls(HashesModule(), kSystemCalls);
  const std::vector<InjectionCase> rows = StartInjections();
  const int injected = RunInjections(calls, rows.data(), rows.size(), &StartPackage);
  std::printf("%d failures injected into the package's start\n", injected);

  WriteStoreFile(GoodStore());
  calls.ResetCounts();
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(StartPackage(), TRUE);
  EXPECT_EQ(calls.count(SystemCall::kReadFile), 1u) << "the header alone";
  EXPECT_EQ(calls.first_read_size(), kStoreHeaderFieldsSize) << "every field of the header";
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kInUse});
}

// The release's result is not examined: a CloseHandle that closes and then reports a failure
// changes neither the verdict nor what is left open.
TEST_F(StoreFailures, AFailingCloseChangesNothingElse) {
  WriteStoreFile(GoodStore());
  EventLogRecorder recorder(HashesModule());
  InjectedCalls failing(HashesModule(), {SystemCall::kCloseHandle});
  ASSERT_EQ(failing.missing(), "");
  failing.Fail(Failing(SystemCall::kCloseHandle));
  const HandleSnapshot before = TakeHandleSnapshot();
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE);
  EXPECT_EQ(ScreenHash(L"other"), TRUE);
  EXPECT_EQ(failing.count(SystemCall::kCloseHandle), 2u) << "the store, once per call";
  EXPECT_EQ(TakeHandleSnapshot(), before);
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kRefused})
      << "a failing close is not an unusable store";
}

}  // namespace
