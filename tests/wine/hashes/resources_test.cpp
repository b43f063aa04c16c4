// What a call leaves behind on every path: no handle, and on the stack below it neither the
// password's code units nor its NT hash, which is as good as the password to whoever holds it.
// A fault while hashing or looking up is caught: the password is accepted and the file closed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/handle_ledger.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/processor_registers.h"
#include "tests/wine/support/resource_checks.h"
#include "tools/common/import_patch.h"

namespace {

// Drives the package's password filter down each outcome and checks what it leaves on the dead
// stack, in the handle table, in the registers and in the event log. PrepareStore writes the store
// that leads to an outcome, and a replacement for the package's ReadFile import counts the reads
// and can fault on a chosen one. That replacement works from globals, so real_read must be set
// before the first call and reads cleared before each call whose fault or count matters. One test
// plants a hash on purpose, to show that the stack search finds it.
const wchar_t kSecret[] = L"Wx7-dead-stack-probe";
// The terminator is left out because a UNICODE_STRING need not carry one: 20 code units, 40 bytes.
const size_t kSecretBytes = sizeof kSecret - sizeof kSecret[0];

enum Path { kAccept, kRefuse, kAudit, kMissing, kNotAStore, kDamaged, kFaultInTheLookup };

struct PathCase {
  const char *what;
  Path path;
  BOOLEAN verdict;
  DWORD event;  // 0 for none
  int reads;    // of the store, per call
};

const PathCase kPaths[] = {
    {"accepted", kAccept, TRUE, 0, 3},
    {"refused, with its event", kRefuse, FALSE, 7, 3},
    {"in an audit-only store: accepted, with its event", kAudit, TRUE, 8, 3},
    {"store missing", kMissing, TRUE, 1, 0},
    {"not a store", kNotAStore, TRUE, 2, 1},
    {"store damaged", kDamaged, TRUE, 3, 1},
    {"a fault reading the bucket", kFaultInTheLookup, TRUE, 0, 3},
};

void PrepareStore(Path path) {
  std::vector<std::wstring> passwords;
  for (int i = 0; i < 500; ++i) passwords.push_back(L"other " + std::to_wstring(i));
  if (path == kRefuse || path == kAudit) passwords.push_back(kSecret);
  std::vector<unsigned char> store =
      StoreOf(passwords, path == kAudit ? kStoreModeAudit : kStoreModeEnforce);
  if (path == kNotAStore) store[3] = 'x';
  if (path == kDamaged) store.push_back(0);
  if (path == kMissing) {
    DeleteStore();
  } else {
    WriteStoreFile(store);
  }
}

class HashesResources : public StoreTest {};

TEST_F(HashesResources, NothingIsLeftOnAnyPath) {
  const StoreHash hash = SystemNtHash(kSecret);
  wchar_t name[] = L"alice";
  UNICODE_STRING account = {10, 10, name};
  for (const PathCase &row : kPaths) {
    SCOPED_TRACE(row.what);
    PrepareStore(row.path);
    // A ReadFile that faults inside the package's guard: the third read of a call, the bucket's.
    InjectedCalls reads(HashesModule(), {SystemCall::kReadFile});
    ASSERT_EQ(reads.missing(), "");
    const CallFailure fault =
        row.path == kFaultInTheLookup ? FaultingOnce(SystemCall::kReadFile, 2) : kNothingFails;
    EventLogRecorder recorder(HashesModule());
    const HandleLedger ledger(HashesModule());
    const HandleSnapshot before = TakeHandleSnapshot();
    for (int call = 0; call < 3; ++call) {
      wchar_t exact[sizeof kSecret / sizeof kSecret[0] - 1];
      memcpy(exact, kSecret, sizeof exact);
      UNICODE_STRING password = {sizeof exact, sizeof exact, exact};
      BOOLEAN verdict = 2;
      reads.Fail(fault);
      ScrubDeadStack();
      EXPECT_EQ(LeftoversOfCall(HashesFilterExport(), &password, kSecret, kSecretBytes, &verdict,
                                &account),
                0u)
          << "copies of the password's code units found on the dead stack";
      EXPECT_EQ(verdict, row.verdict);
      reads.Fail(fault);
      ScrubDeadStack();
      EXPECT_EQ(LeftoversOfCall(HashesFilterExport(), &password, hash.data(), hash.size(), &verdict,
                                &account),
                0u)
          << "copies of the NT hash found on the dead stack";
      EXPECT_EQ(int(reads.count(SystemCall::kReadFile)), row.reads) << "reads of the store";
    }
    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the calls";
    EXPECT_EQ(ledger.obtained(), row.path == kMissing ? 0u : 6u);
    EXPECT_EQ(ledger.outstanding(), 0u);
    EXPECT_EQ(ledger.strays(), 0u);
    const std::vector<DWORD> events(row.event ? 6 : 0, row.event);
    EXPECT_EQ(recorder.identifiers(), events);
  }
}

// While the package waits on the event log for a refusal's event (on Windows an RPC to its
// service), neither the password's code units nor its NT hash may be anywhere on the stack
// between the report and the package's caller: the hash and the lookup's bucket are wiped before
// the event, not only when the call ends. The replaced ReportEventW looks, then passes the event
// on to the recorder.
const unsigned char *caller_frame = nullptr;
StoreHash secret_hash;
size_t secrets_during_report = 0;
size_t reports_looked_at = 0;
void *recorded_report = nullptr;

size_t Occurrences(const unsigned char *from, const unsigned char *to, const void *needle,
                   size_t length) {
  const unsigned char *bytes = static_cast<const unsigned char *>(needle);
  size_t found = 0;
  for (const unsigned char *at = from; at + length <= to; ++at) {
    size_t i = 0;
    while (i < length && at[i] == bytes[i]) ++i;
    found += i == length;
  }
  return found;
}

BOOL WINAPI LookingReportEventW(HANDLE source, WORD type, WORD category, DWORD identifier,
                                PSID sid, WORD count, DWORD size, LPCWSTR *strings, LPVOID data) {
  const unsigned char *here = static_cast<const unsigned char *>(__builtin_frame_address(0));
  secrets_during_report += Occurrences(here, caller_frame, kSecret, kSecretBytes) +
                           Occurrences(here, caller_frame, secret_hash.data(), secret_hash.size());
  ++reports_looked_at;
  return reinterpret_cast<decltype(&ReportEventW)>(recorded_report)(source, type, category,
                                                                   identifier, sid, count, size,
                                                                   strings, data);
}

// The password on the heap, so that only what the package puts on the stack can be found there.
__attribute__((noinline)) BOOLEAN ScreenSecretFromHere(UNICODE_STRING *account) {
  caller_frame = static_cast<const unsigned char *>(__builtin_frame_address(0));
  std::unique_ptr<wchar_t[]> exact(new wchar_t[kSecretBytes / sizeof(wchar_t)]);
  memcpy(exact.get(), kSecret, kSecretBytes);
  UNICODE_STRING password = {USHORT(kSecretBytes), USHORT(kSecretBytes), exact.get()};
  return HashesFilterExport()(account, nullptr, &password, FALSE);
}

TEST_F(HashesResources, NoSecretIsOnTheStackWhileTheEventIsReported) {
  secret_hash = SystemNtHash(kSecret);
  wchar_t name[] = L"alice";
  UNICODE_STRING account = {10, 10, name};
  for (Path path : {kRefuse, kAudit}) {
    SCOPED_TRACE(path == kRefuse ? "refused" : "audit-only");
    PrepareStore(path);
    EventLogRecorder recorder(HashesModule());
    ScopedImport looking(HashesModule(), "ADVAPI32.dll", "ReportEventW",
                         reinterpret_cast<void *>(&LookingReportEventW));
    ASSERT_TRUE(looking.installed());
    recorded_report = looking.previous();
    secrets_during_report = 0;
    reports_looked_at = 0;
    ScrubDeadStack();
    EXPECT_EQ(ScreenSecretFromHere(&account), path == kRefuse ? FALSE : TRUE);
    EXPECT_EQ(reports_looked_at, 1u);
    EXPECT_EQ(secrets_during_report, 0u) << "the password or its hash on the stack during the report";
    EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{path == kRefuse ? 7u : 8u});
  }
}

// The look at the dead stack finds the hash where a call leaves it.
__attribute__((noinline)) BOOLEAN NTAPI LeaveTheHash(PUNICODE_STRING, PUNICODE_STRING,
                                                     PUNICODE_STRING password, BOOLEAN) {
  // Volatile makes the compiler keep these stores although nothing reads the array afterwards.
  volatile unsigned char copy[16];
  const StoreHash hash =
      SystemNtHash(std::wstring(password->Buffer, password->Buffer + password->Length / 2));
  for (size_t i = 0; i < sizeof copy; ++i) copy[i] = hash[i];
  return TRUE;
}

TEST_F(HashesResources, TheStackCheckFindsALeftHash) {
  wchar_t exact[sizeof kSecret / sizeof kSecret[0] - 1];
  memcpy(exact, kSecret, sizeof exact);
  UNICODE_STRING password = {sizeof exact, sizeof exact, exact};
  const StoreHash hash = SystemNtHash(kSecret);
  BOOLEAN verdict = 2;
  ScrubDeadStack();
  EXPECT_GE(LeftoversOfCall(&LeaveTheHash, &password, hash.data(), hash.size(), &verdict), 1u);
}

// On 32-bit x86 the exception handlers form a list that starts in the thread's own block, so a
// handler left registered shows as a changed head.
void *ExceptionChainHead() {
#if defined(__i386__)
  return reinterpret_cast<NT_TIB *>(NtCurrentTeb())->ExceptionList;
#else
  return nullptr;  // x64 exceptions are table-based: the registers are checked instead
#endif
}

TEST_F(HashesResources, AFaultInTheCheckAcceptsAndTheNextCallWorks) {
  PrepareStore(kRefuse);
  EventLogRecorder recorder(HashesModule());
  UNICODE_STRING unreadable = {20, 20, reinterpret_cast<PWSTR>(16)};
  wchar_t exact[sizeof kSecret / sizeof kSecret[0] - 1];
  memcpy(exact, kSecret, sizeof exact);
  UNICODE_STRING readable = {sizeof exact, sizeof exact, exact};
  const struct {
    const char *what;
    UNICODE_STRING *password;
    int faulting_read;
  } rows[] = {
      {"no password at all", nullptr, 0},
      {"a buffer at an unmapped address", &unreadable, 0},
      {"a fault reading the header", &readable, 1},
      {"a fault reading the index record", &readable, 2},
      {"a fault reading the bucket", &readable, 3},
  };
  InjectedCalls reads(HashesModule(), {SystemCall::kReadFile});
  ASSERT_EQ(reads.missing(), "");
  void *const chain = ExceptionChainHead();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const HandleLedger ledger(HashesModule());
    // A ReadFile that faults inside the package's guard, on the read the row says (from 1).
    reads.Fail(row.faulting_read
                   ? FaultingOnce(SystemCall::kReadFile, unsigned(row.faulting_read - 1))
                   : kNothingFails);
    BOOLEAN verdict = 2;
    EXPECT_EQ(RegistersChangedByCall(HashesFilterExport(), row.password, &verdict), "")
        << "registers that came back changed";
    EXPECT_EQ(verdict, TRUE);
    EXPECT_EQ(ExceptionChainHead(), chain) << "the handler chain is as it was";
    EXPECT_EQ(ledger.outstanding(), 0u) << "the store is closed after the fault";
    EXPECT_EQ(ledger.obtained(), row.faulting_read ? 1u : 0u);
  }
  reads.StopFailing();
  EXPECT_TRUE(recorder.events().empty()) << "a fault writes no event";
  EXPECT_EQ(ScreenHash(kSecret), FALSE) << "the next call works normally";
  EXPECT_EQ(ScreenHash(L"other"), TRUE);
}

}  // namespace
