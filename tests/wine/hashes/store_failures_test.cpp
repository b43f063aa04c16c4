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
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/system_directory_fake.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"

namespace {

// The events' identifiers, as the message table numbers them.
const DWORD kMissing = 1, kNotAStore = 2, kDamaged = 3, kUnreadable = 4, kInUse = 5, kRefused = 7;

const std::wstring kStoredPassword = L"stored";

std::vector<unsigned char> GoodStore() {
  std::vector<std::wstring> passwords = {kStoredPassword};
  for (int i = 0; i < 300; ++i) passwords.push_back(L"filler " + std::to_wstring(i));
  return StoreOf(passwords);
}

// Changes every index record, whichever one a lookup reads.
void ForEachIndexRecord(std::vector<unsigned char> &store, void (*change)(unsigned char *record)) {
  const uint32_t bits = LoadStoreU32(store.data() + kFieldIndexBits);
  for (uint64_t i = 0; i < (uint64_t(1) << bits); ++i) {
    change(store.data() + kStoreIndexOffset + i * kStoreIndexRecordSize);
  }
}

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
// by a wrapper that counts it and passes it on, unless it is the one made to fail.
enum SystemCall { kGetSystemDirectory, kCreateFile, kGetFileSize, kReadFile, kSystemCalls };

struct Injection {
  SystemCall failing = kSystemCalls;  // none
  UINT directory_length = 0;  // for GetSystemDirectoryA: 0 fails, else the length it reports
  int failing_read = 0;       // for ReadFile: which read fails, from 1
  bool short_read = false;    // for ReadFile: it succeeds with one byte fewer
  int calls[kSystemCalls] = {};
  DWORD first_read_size = 0;  // what the first ReadFile asked for: the header's fields
  void *real[kSystemCalls] = {};
} injection;

template <typename Function>
Function Real(SystemCall call) {
  return reinterpret_cast<Function>(injection.real[call]);
}

UINT WINAPI InjectGetSystemDirectoryA(LPSTR buffer, UINT size) {
  ++injection.calls[kGetSystemDirectory];
  if (injection.failing != kGetSystemDirectory) {
    return Real<UINT(WINAPI *)(LPSTR, UINT)>(kGetSystemDirectory)(buffer, size);
  }
  return FakeSystemDirectoryA(buffer, size, injection.directory_length);
}

HANDLE WINAPI InjectCreateFileA(LPCSTR path, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD attributes,
                                HANDLE model) {
  ++injection.calls[kCreateFile];
  if (injection.failing == kCreateFile) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return Real<decltype(&CreateFileA)>(kCreateFile)(path, access, share, security, disposition,
                                                   attributes, model);
}

BOOL WINAPI InjectGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  ++injection.calls[kGetFileSize];
  if (injection.failing == kGetFileSize) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return Real<decltype(&GetFileSizeEx)>(kGetFileSize)(file, size);
}

BOOL WINAPI InjectReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD read,
                           LPOVERLAPPED overlapped) {
  const int call = ++injection.calls[kReadFile];
  if (call == 1) injection.first_read_size = size;
  if (injection.failing == kReadFile && call == injection.failing_read) {
    if (injection.short_read) {
      const BOOL done =
          Real<decltype(&ReadFile)>(kReadFile)(file, bytes, size - 1, read, overlapped);
      return done;
    }
    SetLastError(ERROR_READ_FAULT);
    if (read != nullptr) *read = 0;
    return FALSE;
  }
  return Real<decltype(&ReadFile)>(kReadFile)(file, bytes, size, read, overlapped);
}

const ImportReplacement kSystemCallWrappers[kSystemCalls] = {
    {"KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void *>(&InjectGetSystemDirectoryA)},
    {"KERNEL32.dll", "CreateFileA", reinterpret_cast<void *>(&InjectCreateFileA)},
    {"KERNEL32.dll", "GetFileSizeEx", reinterpret_cast<void *>(&InjectGetFileSizeEx)},
    {"KERNEL32.dll", "ReadFile", reinterpret_cast<void *>(&InjectReadFile)},
};

enum EventLogFailure { kEventLogWorks, kRegistrationFails, kReportFails };

struct InjectionCase {
  const char *what;
  SystemCall failing;
  UINT directory_length;
  int failing_read;
  bool short_read;
  EventLogFailure event_log;
  bool store_present;
  DWORD identifier;         // the event written, or 0 for none
  int calls[kSystemCalls];  // how often each call is made
  BOOLEAN verdict = TRUE;   // of a screening
};

// A lookup reads three times: the header, the index record and the bucket.
const InjectionCase kInjections[] = {
    {"GetSystemDirectoryA fails",
     kGetSystemDirectory,
     0,
     0,
     false,
     kEventLogWorks,
     true,
     kMissing,
     {1, 0, 0, 0}},
    {"GetSystemDirectoryA needs more than 260 bytes",
     kGetSystemDirectory,
     300,
     0,
     false,
     kEventLogWorks,
     true,
     kMissing,
     {1, 0, 0, 0}},
    {"a system directory too long to add \\allhashes",
     kGetSystemDirectory,
     250,
     0,
     false,
     kEventLogWorks,
     true,
     kMissing,
     {1, 0, 0, 0}},
    {"CreateFileA fails", kCreateFile, 0, 0, false, kEventLogWorks, true, kMissing, {1, 1, 0, 0}},
    {"GetFileSizeEx fails",
     kGetFileSize,
     0,
     0,
     false,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 0}},
    {"the header's read fails",
     kReadFile,
     0,
     1,
     false,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 1}},
    {"the index record's read fails",
     kReadFile,
     0,
     2,
     false,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 2}},
    {"the bucket's read fails",
     kReadFile,
     0,
     3,
     false,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 3}},
    {"the header's read comes back short",
     kReadFile,
     0,
     1,
     true,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 1}},
    {"the bucket's read comes back short",
     kReadFile,
     0,
     3,
     true,
     kEventLogWorks,
     true,
     kUnreadable,
     {1, 1, 1, 3}},
    {"RegisterEventSourceW fails",
     kSystemCalls,
     0,
     0,
     false,
     kRegistrationFails,
     false,
     0,
     {1, 1, 0, 0}},
    {"ReportEventW fails", kSystemCalls, 0, 0, false, kReportFails, false, kMissing, {1, 1, 0, 0}},
    // The refusal's event is a report of the verdict, not a part of it.
    {"RegisterEventSourceW fails for a refusal's event",
     kSystemCalls,
     0,
     0,
     false,
     kRegistrationFails,
     true,
     0,
     {1, 1, 1, 3},
     FALSE},
    {"ReportEventW fails for a refusal's event",
     kSystemCalls,
     0,
     0,
     false,
     kReportFails,
     true,
     kRefused,
     {1, 1, 1, 3},
     FALSE},
};

// The start reads the header once: of the screening's rows, those that fail a call up to the
// header's read apply to it as they stand, and its event log's failures are its own.
std::vector<InjectionCase> StartInjections() {
  std::vector<InjectionCase> rows;
  for (const InjectionCase &row : kInjections) {
    const bool before_the_lookup =
        row.failing != kSystemCalls && (row.failing != kReadFile || row.failing_read == 1);
    if (before_the_lookup) rows.push_back(row);
  }
  rows.push_back(
      {"RegisterEventSourceW fails", kSystemCalls, 0, 0, false, kRegistrationFails, true, 0,
       {1, 1, 1, 1}});
  rows.push_back(
      {"ReportEventW fails", kSystemCalls, 0, 0, false, kReportFails, true, kInUse, {1, 1, 1, 1}});
  return rows;
}

// Runs each row with its call made to fail through the wrappers, and checks what the row says;
// returns how many rows ran.
int RunInjections(const ScopedImports &wrappers, const InjectionCase *rows, size_t count,
                  BOOLEAN (*call_package)()) {
  for (int call = 0; call < kSystemCalls; ++call) {
    EXPECT_NE(wrappers.previous(call), nullptr) << kSystemCallWrappers[call].function;
    injection.real[call] = wrappers.previous(call);
  }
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
    injection.failing = row->failing;
    injection.directory_length = row->directory_length;
    injection.failing_read = row->failing_read;
    injection.short_read = row->short_read;
    for (int &calls : injection.calls) calls = 0;

    EXPECT_EQ(call_package(), row->verdict);
    injection.failing = kSystemCalls;
    ++injected;

    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the call";
    EXPECT_EQ(ledger.outstanding(), 0u) << "a handle the package obtained is still open";
    const std::vector<DWORD> expected =
        row->identifier ? std::vector<DWORD>{row->identifier} : std::vector<DWORD>{};
    EXPECT_EQ(recorder.identifiers(), expected);
    for (int call = 0; call < kSystemCalls; ++call) {
      EXPECT_EQ(injection.calls[call], row->calls[call])
          << kSystemCallWrappers[call].function << " calls";
    }
    const size_t registered =
        row->event_log == kRegistrationFails ? 0 : recorder.registrations().size();
    EXPECT_EQ(recorder.deregistrations().size(), registered);
  }
  return injected;
}

BOOLEAN ScreenStoredPassword() { return ScreenHash(kStoredPassword); }

TEST_F(StoreFailures, EachFailingCallAcceptsWritesItsEventAndLeaksNothing) {
  const ScopedImports wrappers(HashesModule(), kSystemCallWrappers);
  const int injected = RunInjections(wrappers, kInjections,
                                     sizeof kInjections / sizeof kInjections[0],
                                     &ScreenStoredPassword);
  std::printf("%d failures injected into the screening path\n", injected);

  // With nothing failing, the same wrappers pass every call on and the store refuses again.
  WriteStoreFile(GoodStore());
  for (int &count : injection.calls) count = 0;
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE);
  EXPECT_EQ(injection.calls[kReadFile], 3) << "header, index record, bucket";
  EXPECT_EQ(injection.first_read_size, kStoreHeaderFieldsSize) << "every field of the header";
}

TEST_F(StoreFailures, EachFailingCallAtTheStartWritesItsEventAndLeaksNothing) {
  const ScopedImports wrappers(HashesModule(), kSystemCallWrappers);
  const std::vector<InjectionCase> rows = StartInjections();
  const int injected = RunInjections(wrappers, rows.data(), rows.size(), &StartPackage);
  std::printf("%d failures injected into the package's start\n", injected);

  WriteStoreFile(GoodStore());
  for (int &count : injection.calls) count = 0;
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(StartPackage(), TRUE);
  EXPECT_EQ(injection.calls[kReadFile], 1) << "the header alone";
  EXPECT_EQ(injection.first_read_size, kStoreHeaderFieldsSize) << "every field of the header";
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kInUse});
}

// The release's result is not examined: a CloseHandle that closes and then reports a failure
// changes neither the verdict nor what is left open.
void *real_close = nullptr;
int close_calls = 0;

BOOL WINAPI CloseThenFail(HANDLE handle) {
  ++close_calls;
  reinterpret_cast<decltype(&CloseHandle)>(real_close)(handle);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

TEST_F(StoreFailures, AFailingCloseChangesNothingElse) {
  WriteStoreFile(GoodStore());
  EventLogRecorder recorder(HashesModule());
  ScopedImport failing(HashesModule(), "KERNEL32.dll", "CloseHandle",
                       reinterpret_cast<void *>(&CloseThenFail));
  ASSERT_TRUE(failing.installed());
  real_close = failing.previous();
  close_calls = 0;
  const HandleSnapshot before = TakeHandleSnapshot();
  EXPECT_EQ(ScreenHash(kStoredPassword), FALSE);
  EXPECT_EQ(ScreenHash(L"other"), TRUE);
  EXPECT_EQ(close_calls, 2) << "the store, once per call";
  EXPECT_EQ(TakeHandleSnapshot(), before);
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kRefused})
      << "a failing close is not an unusable store";
}

}  // namespace
