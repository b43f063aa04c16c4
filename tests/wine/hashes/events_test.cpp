// The package's events at work, through the real module with its event-log calls watched (wine's
// event log keeps nothing): at the LSA's start, one information event naming the store in use;
// at each breached password, one event naming the account, read within its Length only, in
// either mode; none for a password the store does not hold. Each under its own registration of
// the source, released again, and no handle left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/handle_ledger.h"
#include "tests/wine/support/resource_checks.h"

namespace {

// The identifiers as the message table numbers them, which event collectors filter on.
const DWORD kInUseEnforcing = 5, kInUseAuditOnly = 6, kRefused = 7, kWouldHaveRefused = 8;

const std::wstring kBreached = L"Breached-2024";

// A store whose header's summary the start event shows: the test writer leaves the digest and
// the inputs' time zero, so they are given values here and the header sealed again.
std::vector<unsigned char> StoreInMode(uint32_t mode) {
  std::vector<StoreHash> hashes = {SystemNtHash(kBreached)};
  for (int i = 0; i < 300; ++i) hashes.push_back(SystemNtHash(L"filler " + std::to_wstring(i)));
  std::vector<unsigned char> store = WriteStore(hashes, StoreIndexBitsFor(hashes.size()), mode);
  for (uint32_t i = 0; i < 32; ++i) store[kFieldEntriesDigest + i] = static_cast<unsigned char>(0xA0 + i);
  PutStoreU64(store, kFieldInputsTime, 1798153636);  // 2026-12-24T23:07:16Z
  PutStoreU64(store, kFieldMinimumCount, 3);
  SealStoreHeader(store);
  return store;
}

// The one event of a call, registered and released as the package does it for each event.
void ExpectOneEvent(const EventLogRecorder &recorder, WORD type, DWORD identifier,
                    const std::vector<std::wstring> &strings) {
  const std::vector<ReportedEvent> events = recorder.events();
  const std::vector<SourceRegistration> sources = recorder.registrations();
  ASSERT_EQ(events.size(), 1u) << "got " << events.size() << " events, expected one";
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_TRUE(sources[0].wide) << "registered through RegisterEventSourceW";
  EXPECT_TRUE(sources[0].server_is_null);
  EXPECT_EQ(sources[0].source, "LexsieveHashes");
  const ReportedEvent &event = events[0];
  EXPECT_EQ(event.source, sources[0].returned);
  EXPECT_TRUE(event.wide) << "reported through ReportEventW";
  EXPECT_EQ(event.type, type);
  EXPECT_EQ(event.category, 0);
  EXPECT_EQ(event.identifier, identifier);
  EXPECT_TRUE(event.sid_is_null);
  EXPECT_EQ(event.data_size, 0u);
  EXPECT_TRUE(event.data_is_null);
  EXPECT_EQ(event.string_count, strings.size());
  EXPECT_EQ(event.strings, strings);
  EXPECT_EQ(recorder.deregistrations(), std::vector<HANDLE>{sources[0].returned});
}

class HashesEvents : public StoreTest {};

TEST_F(HashesEvents, TheStartNamesTheStoreInUse) {
  const struct {
    const char *what;
    uint32_t mode;
    DWORD identifier;
  } rows[] = {{"an enforcing store", kStoreModeEnforce, kInUseEnforcing},
              {"an audit-only store", kStoreModeAudit, kInUseAuditOnly}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    WriteStoreFile(StoreInMode(row.mode));
    EventLogRecorder recorder(HashesModule());
    const HandleLedger ledger(HashesModule());
    const HandleSnapshot before = TakeHandleSnapshot();
    EXPECT_EQ(StartPackage(), TRUE);
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a handle leaked";
    EXPECT_EQ(ledger.obtained(), 1u) << "the store, opened once";
    EXPECT_EQ(ledger.outstanding(), 0u);
    ExpectOneEvent(recorder, EVENTLOG_INFORMATION_TYPE, row.identifier,
                   {L"301", L"a0a1a2a3a4a5a6a7", L"3", L"2026-12-24T23:07:16Z"});
  }
}

// The header's fields as they come, at their largest: every value has its text.
TEST_F(HashesEvents, TheStartShowsTheLargestFiguresWhole) {
  std::vector<unsigned char> store = StoreInMode(kStoreModeEnforce);
  for (uint32_t i = 0; i < 8; ++i) store[kFieldEntriesDigest + i] = 0xFF;
  PutStoreU64(store, kFieldInputsTime, UINT64_MAX);
  PutStoreU64(store, kFieldMinimumCount, UINT64_MAX);
  SealStoreHeader(store);
  WriteStoreFile(store);
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(StartPackage(), TRUE);
  ExpectOneEvent(recorder, EVENTLOG_INFORMATION_TYPE, kInUseEnforcing,
                 {L"301", L"ffffffffffffffff", L"18446744073709551615",
                  L"584554051223-11-09T07:00:15Z"});
}

// An account name placed so that its last whole unit ends where a page that cannot be read
// begins: a read past the units within Length faults inside the package's guard, which accepts
// the password and writes no event, and the test sees that.
class NameAtPageEnd {
 public:
  NameAtPageEnd(const std::wstring &units, USHORT length) {
    const SYSTEM_INFO info = [] {
      SYSTEM_INFO system;
      GetSystemInfo(&system);
      return system;
    }();
    const SIZE_T page = info.dwPageSize;
    // Enough pages for the longest name, and one beyond that cannot be read.
    const SIZE_T readable = (units.size() * sizeof(wchar_t) / page + 1) * page;
    base_ = static_cast<unsigned char *>(
        VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ == nullptr || !VirtualProtect(base_ + readable, page, PAGE_NOACCESS, &old)) {
      ADD_FAILURE() << "no guarded buffer: error " << GetLastError();
      return;
    }
    const SIZE_T whole = length / 2 * sizeof(wchar_t);
    wchar_t *start = reinterpret_cast<wchar_t *>(base_ + readable - whole);
    for (SIZE_T i = 0; i < whole / sizeof(wchar_t); ++i) start[i] = units[i];
    name_ = {length, length, start};
  }
  ~NameAtPageEnd() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  NameAtPageEnd(const NameAtPageEnd &) = delete;
  NameAtPageEnd &operator=(const NameAtPageEnd &) = delete;
  UNICODE_STRING *name() { return &name_; }

 private:
  unsigned char *base_ = nullptr;
  UNICODE_STRING name_ = {0, 0, nullptr};
};

struct AccountCase {
  const char *what;
  std::wstring units;  // the buffer's units, of which Length takes the first
  USHORT length;       // bytes
  std::wstring shown;  // in the event
};

const std::wstring kCyrillic = L"\u0418\u0432\u0430\u043d\u043e\u0432";  // Ivanov
const std::wstring kLongest(256, L'\u0436');
const std::wstring kPairs = [] {
  std::wstring text;
  for (int i = 0; i < 128; ++i) text += L"\U0001F511";
  return text;
}();

const AccountCase kAccounts[] = {
    {"a plain name", L"alice", 10, L"alice"},
    {"a name outside the ANSI code page", kCyrillic, 12, kCyrillic},
    {"a Chinese name", L"\u674e\u534e", 4, L"\u674e\u534e"},
    {"an odd Length: its whole units only, the odd byte not read", L"alice", 9, L"alic"},
    {"Length short of a buffer with no terminator", L"alicebob", 10, L"alice"},
    {"256 characters", kLongest, 512, kLongest},
    {"128 characters outside the Basic Multilingual Plane: 256 units", kPairs, 512, kPairs},
    {"257 characters: cut, and marked", kLongest + L"x", 514, kLongest + L"\u2026"},
    {"a zero unit inside", std::wstring(L"ad\0min", 6), 12, L"ad\ufffdmin"},
    {"CR LF, which would forge a line", L"a\r\nb", 8, L"a\ufffd\ufffdb"},
    {"a surrogate without its pair", L"a\xd800z", 6, L"a\ufffdz"},
    {"an empty name", L"", 0, L""},
};

TEST_F(HashesEvents, EachBreachedPasswordNamesItsAccount) {
  const struct {
    const char *what;
    uint32_t mode;
    BOOLEAN verdict;
    WORD type;
    DWORD identifier;
  } modes[] = {
      {"enforcing: refused", kStoreModeEnforce, FALSE, EVENTLOG_INFORMATION_TYPE, kRefused},
      {"audit only: accepted", kStoreModeAudit, TRUE, EVENTLOG_WARNING_TYPE, kWouldHaveRefused},
  };
  for (const auto &mode : modes) {
    SCOPED_TRACE(mode.what);
    WriteStoreFile(StoreInMode(mode.mode));
    for (const AccountCase &row : kAccounts) {
      SCOPED_TRACE(row.what);
      NameAtPageEnd account(row.units, row.length);
      EventLogRecorder recorder(HashesModule());
      const HandleLedger ledger(HashesModule());
      EXPECT_EQ(ScreenHashAs(account.name(), kBreached), mode.verdict);
      EXPECT_EQ(ledger.outstanding(), 0u);
      ExpectOneEvent(recorder, mode.type, mode.identifier, {row.shown});
    }
  }
}

// The LSA always names the account; a caller that passes none gets an event with an empty name.
TEST_F(HashesEvents, NoAccountAtAllIsTheEmptyName) {
  WriteStoreFile(StoreInMode(kStoreModeEnforce));
  EventLogRecorder recorder(HashesModule());
  EXPECT_EQ(ScreenHashAs(nullptr, kBreached), FALSE);
  ExpectOneEvent(recorder, EVENTLOG_INFORMATION_TYPE, kRefused, {L""});
}

TEST_F(HashesEvents, APasswordNotInTheStoreWritesNoEvent) {
  wchar_t name[] = L"alice";
  UNICODE_STRING account = {10, 10, name};
  for (uint32_t mode : {kStoreModeEnforce, kStoreModeAudit}) {
    SCOPED_TRACE(mode == kStoreModeAudit ? "audit only" : "enforcing");
    WriteStoreFile(StoreInMode(mode));
    EventLogRecorder recorder(HashesModule());
    for (const wchar_t *password : {L"correct horse battery staple", L"", L"breached-2024"}) {
      EXPECT_EQ(ScreenHashAs(&account, password), TRUE);
    }
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_TRUE(recorder.registrations().empty()) << "the source is registered only to report";
  }
}

// A name the package cannot read is a fault while screening: the password is accepted and no
// event written, and the next call works.
TEST_F(HashesEvents, AnUnreadableAccountNameAcceptsWithoutAnEvent) {
  WriteStoreFile(StoreInMode(kStoreModeEnforce));
  EventLogRecorder recorder(HashesModule());
  const HandleLedger ledger(HashesModule());
  UNICODE_STRING unreadable = {20, 20, reinterpret_cast<PWSTR>(16)};
  EXPECT_EQ(ScreenHashAs(&unreadable, kBreached), TRUE);
  EXPECT_EQ(ledger.outstanding(), 0u) << "the store is closed after the fault";
  EXPECT_TRUE(recorder.events().empty());
  wchar_t name[] = L"bob";
  UNICODE_STRING account = {6, 6, name};
  EXPECT_EQ(ScreenHashAs(&account, kBreached), FALSE);
  EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{kRefused});
}

}  // namespace
