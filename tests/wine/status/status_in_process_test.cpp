// The status checks linked into this test program, where what wine cannot show is handed over
// by replaced imports of this program: wine keeps no event log, so the System log's records
// come from here; it refuses no administrator, so the denials come from here too.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "tests/wine/status/machine_state.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/system_directory_fake.h"
#include "tools/common/import_patch.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/status_verb.h"
#include "tools/lexsieve/status/system_log.h"
#include "tools/lexsieve/status/tests/event_record_builder.h"

namespace {

// Never used as a real handle: the read and close replacements only compare it, to see that they
// get back what the open replacement gave.
HANDLE const kFakeLog = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x10653));

// What the replaced event-log calls hand over: the records in one piece, newest first.
struct FakeSystemLog {
  DWORD open_error = 0;  // OpenEventLogW fails with it
  std::vector<unsigned char> bytes;
  // Set by the one successful read, so that the read after it reports the end of the log.
  bool handed_over = false;
  std::wstring opened;
  // Counted on entry, so calls that fail are counted too.
  unsigned opens = 0, closes = 0, reads = 0;
} fake_log;

HANDLE WINAPI FakeOpenEventLogW(LPCWSTR server, LPCWSTR source) {
  ++fake_log.opens;
  fake_log.opened = source != nullptr ? source : L"";
  // Only the local machine's log, asked for with a null server, can be opened. When open_error is
  // set, it is the error reported.
  if (server != nullptr || fake_log.open_error != 0) {
    SetLastError(fake_log.open_error != 0 ? fake_log.open_error : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return kFakeLog;
}

// Behaves as ReadEventLogW does on a log that fits into one read. It insists on a sequential read
// from the newest record back, answers a short buffer with the size needed, hands over all the
// bytes once, and then reports ERROR_HANDLE_EOF.
BOOL WINAPI FakeReadEventLogW(HANDLE log, DWORD flags, DWORD, LPVOID buffer, DWORD size,
                              DWORD *read, DWORD *needed) {
  ++fake_log.reads;
  *read = 0;
  *needed = 0;
  if (log != kFakeLog || flags != (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (fake_log.handed_over || fake_log.bytes.empty()) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  // handed_over stays false here, so the caller can ask again with a buffer of the size in needed
  // and get the same records.
  if (size < fake_log.bytes.size()) {
    *needed = static_cast<DWORD>(fake_log.bytes.size());
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, fake_log.bytes.data(), fake_log.bytes.size());
  *read = static_cast<DWORD>(fake_log.bytes.size());
  fake_log.handed_over = true;
  return TRUE;
}

BOOL WINAPI FakeCloseEventLog(HANDLE log) {
  ++fake_log.closes;
  return log == kFakeLog;
}

// Fills fake_log and points this program's three event-log imports at the replacements while the
// object lives. fake_log is global and is not cleared at the end, so a test can read the counts
// after the object is gone. Two of these must not live at once, since they would share that one
// state.
class ReplacedSystemLog {
 public:
  ReplacedSystemLog(std::vector<BuiltEvent> events, DWORD open_error = 0) {
    // Starts from a fresh state, or the counts and handed_over of the row before would carry over.
    fake_log = FakeSystemLog();
    fake_log.open_error = open_error;
    for (const BuiltEvent &event : events) {
      // The records are laid end to end in the order given, so a row must list its newest event
      // first to match a backwards read.
      const std::vector<unsigned char> bytes = EventRecordBytes(event);
      fake_log.bytes.insert(fake_log.bytes.end(), bytes.begin(), bytes.end());
    }
  }
  bool installed() const {
    return open_.installed() && read_.installed() && close_.installed();
  }

 private:
  // Declared before the imports because members are initialized in order of declaration and each
  // import takes this handle.
  HMODULE self_ = GetModuleHandleA(nullptr);
  ScopedImport open_{self_, "ADVAPI32.dll", "OpenEventLogW",
                     reinterpret_cast<void *>(&FakeOpenEventLogW)};
  ScopedImport read_{self_, "ADVAPI32.dll", "ReadEventLogW",
                     reinterpret_cast<void *>(&FakeReadEventLogW)};
  ScopedImport close_{self_, "ADVAPI32.dll", "CloseEventLog",
                      reinterpret_cast<void *>(&FakeCloseEventLog)};
};

// Gives null when no check has the key. The pointer leads into the caller's vector, so it is valid
// only while that vector lives unchanged.
const Check *Find(const std::vector<Check> &checks, const std::string &key) {
  for (const Check &check : checks) {
    if (check.key == key) return &check;
  }
  return nullptr;
}

class StatusInProcess : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a state that is only half in place.
  void SetUp() override { ASSERT_TRUE(MakeHealthy()); }
  void TearDown() override { MakeHealthy(); }
};

TEST_F(StatusInProcess, ReportsTheSamsLoadFailureSinceTheLastStart) {
  const uint32_t started = LastStartTime();
  const std::string sam = kSamEventSource;
  struct Row {
    const char *name;
    std::vector<BuiltEvent> events;
    DWORD open_error;
    Outcome outcome;
    const char *words;
  };
  const Row rows[] = {
      {"wrong processor", {{started + 3, 16953, sam, {"Lexsieve", "193"}}}, 0, Outcome::kError,
       "could not load Lexsieve (error 193: the module is built for another processor"},
      {"file missing, beside other events",
       {{started + 9, 7036, "Service Control Manager", {"x"}},
        {started + 3, 16953, sam, {"C:\\Windows\\system32\\Lexsieve.dll", "126"}}},
       0, Outcome::kError, "(error 126: the module or a module it depends on was not found"},
      {"signature refused", {{started + 3, 16953, sam, {"lexsieve", "577"}}}, 0, Outcome::kError,
       "(error 577: Windows refused the module's signature"},
      // A record longer than the first read asks for: the read is made again, larger.
      {"a long record", {{started + 3, 16953, sam, {"Lexsieve", "193", std::string(70000, 'p')}}},
       0, Outcome::kError, "(error 193: "},
      {"before the last start", {{started - 60, 16953, sam, {"Lexsieve", "193"}}}, 0,
       Outcome::kOk, "holds no event 16953 for Lexsieve since the last start"},
      {"another package", {{started + 3, 16953, sam, {"rassfm", "126"}}}, 0, Outcome::kOk,
       "holds no event 16953"},
      {"no records at all", {}, 0, Outcome::kOk, "holds no event 16953"},
      {"the log refused", {}, ERROR_ACCESS_DENIED, Outcome::kWarning,
       "cannot read the System log (error 5)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Check> checks;
    {
      ReplacedSystemLog log(row.events, row.open_error);
      ASSERT_TRUE(log.installed());
      checks = CollectStatus();
    }
    EXPECT_EQ(fake_log.opens, 1u);
    EXPECT_EQ(fake_log.opened, L"System");
    EXPECT_EQ(fake_log.closes, row.open_error == 0 ? 1u : 0u);
    const Check *check = Find(checks, "lsa_load_event");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->outcome, row.outcome) << check->message;
    EXPECT_NE(check->message.find(row.words), std::string::npos) << check->message;
    if (row.outcome == Outcome::kError) EXPECT_EQ(StatusExitStatus(checks), 2);
  }
}

// The SAM's event names the package it could not load: each package's check finds its own, in
// the one reading of the System log.
TEST_F(StatusInProcess, ReportsTheSamsLoadFailureOfEachPackage) {
  // SetUp leaves only the word-list package in place. This adds the other one, and MakeHealthy in
  // TearDown takes it away again.
  ASSERT_TRUE(MakeHealthyWithHashes());
  const uint32_t started = LastStartTime();
  const std::string sam = kSamEventSource;
  struct Row {
    const char *name;
    std::vector<BuiltEvent> events;
    Outcome word_list, hashes;
    const char *words;  // in the breached-password package's check
  };
  // Lexsieve is the beginning of LexsieveHashes, so a match on the beginning of a name would blame
  // the wrong package. The first row expects kOk for the word list and kError for the hashes; the
  // third expects the reverse.
  const Row rows[] = {
      {"LexsieveHashes", {{started + 3, 16953, sam, {"LexsieveHashes", "126"}}}, Outcome::kOk,
       Outcome::kError,
       "could not load LexsieveHashes (error 126: the module or a module it depends on was not "
       "found: copy LexsieveHashes.dll into the system directory), then restart"},
      {"its path", {{started + 3, 16953, sam, {"C:\\Windows\\system32\\LexsieveHashes.dll", "193"}}},
       Outcome::kOk, Outcome::kError, "(error 193: the module is built for another processor"},
      {"Lexsieve only", {{started + 3, 16953, sam, {"Lexsieve", "193"}}}, Outcome::kError,
       Outcome::kOk, "holds no event 16953 for LexsieveHashes since the last start"},
      {"both",
       {{started + 4, 16953, sam, {"Lexsieve", "577"}},
        {started + 3, 16953, sam, {"LexsieveHashes", "577"}}},
       Outcome::kError, Outcome::kError, "(error 577: "},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Check> checks;
    {
      ReplacedSystemLog log(row.events);
      ASSERT_TRUE(log.installed());
      checks = CollectStatus();
    }
    EXPECT_EQ(fake_log.opens, 1u) << "the log is read once for both packages";
    const Check *word_list = Find(checks, "lsa_load_event");
    const Check *hashes = Find(checks, "hashes_lsa_load_event");
    // Both pointers are checked in one fatal assertion because the lines below read through them.
    ASSERT_TRUE(word_list != nullptr && hashes != nullptr);
    EXPECT_EQ(word_list->outcome, row.word_list) << word_list->message;
    EXPECT_EQ(hashes->outcome, row.hashes) << hashes->message;
    EXPECT_NE(hashes->message.find(row.words), std::string::npos) << hashes->message;
    EXPECT_EQ(StatusExitStatus(checks), 2) << "a package the LSA could not load screens nothing";
  }
}

TEST_F(StatusInProcess, AMalformedRecordIsNotBelieved) {
  std::vector<unsigned char> bytes =
      EventRecordBytes({LastStartTime() + 3, 16953, kSamEventSource, {"Lexsieve", "193"}});
  bytes[0] = 0xF0;  // a length past what was handed over
  std::vector<Check> checks;
  {
    ReplacedSystemLog log({});
    // The constructor resets fake_log, so the altered record can only be put in after it.
    fake_log.bytes = bytes;
    checks = CollectStatus();
  }
  const Check *check = Find(checks, "lsa_load_event");
  ASSERT_NE(check, nullptr);
  // A log that cannot be understood is a doubt, neither a load failure nor an all-clear. Error 13
  // is ERROR_INVALID_DATA.
  EXPECT_EQ(check->outcome, Outcome::kWarning) << check->message;
  EXPECT_NE(check->message.find("cannot read the System log (error 13"), std::string::npos)
      << check->message;
}

// Where the module list of lsass.exe is refused (a protected LSA refuses even an administrator),
// or the list of processes: "cannot tell", never "not loaded".
// The replaced import's own target, called past the replacement.
void *real_call = nullptr;
// The kinds of snapshot to refuse, set by each row; a request for other kinds still reaches the
// real call.
DWORD refused_snapshots = TH32CS_SNAPMODULE;

HANDLE WINAPI RefusedSnapshot(DWORD flags, DWORD process) {
  // One shared flag is enough, so a request that joins TH32CS_SNAPMODULE with other flags is
  // refused as well.
  if ((flags & refused_snapshots) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    // This call reports failure with INVALID_HANDLE_VALUE and not with null, so a caller's test
    // for failure is met as on a real refusal.
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<decltype(&CreateToolhelp32Snapshot)>(real_call)(flags, process);
}

TEST_F(StatusInProcess, ARefusedModuleListCannotTell) {
  StandInLsa lsa(false);
  ASSERT_TRUE(lsa.started());
  const struct {
    DWORD refused;
    std::string words;
  } rows[] = {
      {TH32CS_SNAPMODULE, "the module list of lsass.exe (process " + std::to_string(lsa.id()) +
                              ") cannot be read (error 5"},
      {TH32CS_SNAPPROCESS, "the list of processes cannot be read (error 5"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.words);
    refused_snapshots = row.refused;
    std::vector<Check> checks;
    {
      ScopedImport snapshot(GetModuleHandleA(nullptr), "KERNEL32.dll", "CreateToolhelp32Snapshot",
                            reinterpret_cast<void *>(&RefusedSnapshot));
      ASSERT_TRUE(snapshot.installed());
      // Must be set before CollectStatus runs, because RefusedSnapshot passes the kinds it does
      // not refuse through this pointer.
      real_call = snapshot.previous();
      checks = CollectStatus();
    }
    const Check *check = Find(checks, "lsa_loaded");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->outcome, Outcome::kWarning) << check->message;
    EXPECT_NE(check->message.find("cannot tell whether the LSA has loaded Lexsieve: " + row.words),
              std::string::npos)
        << check->message;
    // A warning with no error among the checks gives 1, so this also shows that no other check
    // found an error.
    EXPECT_EQ(StatusExitStatus(checks), 1);
    // All else is in place: the verdict says what could not be told, and how to tell it.
    EXPECT_EQ(ScreenedOf(checks), Screened::kCannotTell);
    EXPECT_EQ(VerdictText(checks),
              "cannot tell whether passwords are screened by Lexsieve: everything else is in "
              "place, but whether the running LSA has loaded it could not be told; to tell, set a "
              "test account's password to a line of the list that Windows' own password policy "
              "allows: the change is refused only if the LSA has loaded Lexsieve");
  }
}

// What the expansion of EventMessageFile reports is believed only as far as the buffer it was
// given bears it out: a length past the buffer, a length its zero does not end, an earlier zero.
// Wine gives one such answer itself past 32,767 characters; these are the others.
enum class Lie { kPastTheBuffer, kNoZeroThere, kZeroBefore, kNothing };
// Set by each row before the import is replaced; kNothing lets the call through to the real
// function.
Lie lie = Lie::kNothing;

DWORD WINAPI LyingExpansion(LPCWSTR text, LPWSTR buffer, DWORD size) {
  switch (lie) {
    case Lie::kPastTheBuffer:
      // Fills the whole buffer with no zero and asks for 100 characters more than it was given.
      // The answer grows with the buffer, so a caller that tries again with the size asked for is
      // told once more that it is too small.
      for (DWORD i = 0; i < size; ++i) buffer[i] = L'C';
      return size + 100;
    case Lie::kNoZeroThere:
      // The length returned counts the terminating zero, so for 20 the zero belongs at index 19. A
      // C stands there instead, and the text runs on to index 39.
      for (DWORD i = 0; i < 40; ++i) buffer[i] = L'C';
      return 20;
    case Lie::kZeroBefore:
      // The text ends at index 1, so a true answer would be 2, yet 30 is returned.
      buffer[0] = L'C';
      buffer[1] = 0;
      return 30;
    case Lie::kNothing: break;
  }
  return reinterpret_cast<decltype(&ExpandEnvironmentStringsW)>(real_call)(text, buffer, size);
}

TEST_F(StatusInProcess, AnExpansionIsBelievedOnlyWithinItsBuffer) {
  StandInLsa lsa(true);
  ASSERT_TRUE(lsa.started());
  const struct {
    const char *name;
    Lie lie;
    Outcome outcome;
    const char *words;
  } rows[] = {
      {"a length past the buffer", Lie::kPastTheBuffer, Outcome::kWarning,
       "%SystemRoot%\\System32\\Lexsieve.dll cannot be expanded into a path"},
      {"a length its zero does not end", Lie::kNoZeroThere, Outcome::kWarning,
       "cannot be expanded into a path"},
      {"a zero before the length", Lie::kZeroBefore, Outcome::kWarning,
       "cannot be expanded into a path"},
      {"the truth", Lie::kNothing, Outcome::kOk,
       "Verbwarden is registered under the Security log, its texts in "},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    lie = row.lie;
    std::vector<Check> checks;
    {
      ScopedImport expand(GetModuleHandleA(nullptr), "KERNEL32.dll", "ExpandEnvironmentStringsW",
                          reinterpret_cast<void *>(&LyingExpansion));
      ASSERT_TRUE(expand.installed());
      // The truthful row goes through this pointer, so it must be set before the checks run.
      real_call = expand.previous();
      checks = CollectStatus();
    }
    const Check *check = Find(checks, "event_source");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->outcome, row.outcome) << check->message;
    EXPECT_NE(check->message.find(row.words), std::string::npos) << check->message;
    // The three false answers cost a warning each, which gives 1 and not the 2 of an error.
    EXPECT_EQ(StatusExitStatus(checks), row.outcome == Outcome::kOk ? 0 : 1) << check->message;
  }
}

// Keys that an administrator may not read, or that are not there: each check says so, and
// nothing breaks.
LONG refused_with = ERROR_ACCESS_DENIED;

LONG WINAPI RefusedOpen(HKEY root, LPCSTR subkey, DWORD options, REGSAM access, PHKEY key) {
  // Only these two keys are refused, in any letter case, as the registry compares names. The
  // policy key and the hashes source still open for real.
  if (subkey != nullptr && (lstrcmpiA(subkey, kLsaKey) == 0 ||
                            lstrcmpiA(subkey, kEventSourceKey) == 0)) {
    return refused_with;
  }
  return reinterpret_cast<decltype(&RegOpenKeyExA)>(real_call)(root, subkey, options, access, key);
}

// CollectStatus while the Lsa key and the event source's key answer error when opened.
std::vector<Check> StatusWithKeysRefused(LONG error) {
  refused_with = error;
  ScopedImport open(GetModuleHandleA(nullptr), "ADVAPI32.dll", "RegOpenKeyExA",
                    reinterpret_cast<void *>(&RefusedOpen));
  // An ASSERT cannot be used in a function that returns a value. The empty result makes the
  // caller's own assertion on Find fail instead.
  EXPECT_TRUE(open.installed()) << "RegOpenKeyExA of the test program not replaced";
  if (!open.installed()) return {};
  real_call = open.previous();
  // The result is complete before open goes out of scope, so every check runs with the replacement
  // in place.
  return CollectStatus();
}

TEST_F(StatusInProcess, UnreadableKeysCannotTell) {
  const std::vector<Check> checks = StatusWithKeysRefused(ERROR_ACCESS_DENIED);
  // Three checks for two refused keys, since the package list and RunAsPPL both lie under the Lsa
  // key.
  const struct {
    const char *key;
    const char *words;
  } rows[] = {
      {"package_list", "cannot read \"Notification Packages\" under "
                       "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa (error 5)"},
      {"lsa_protection", "cannot read RunAsPPL under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa "
                         "(error 5)"},
      {"event_source", "cannot open HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\"
                       "Verbwarden (error 5"},
  };
  for (const auto &row : rows) {
    const Check *check = Find(checks, row.key);
    ASSERT_NE(check, nullptr) << row.key;
    EXPECT_EQ(check->outcome, Outcome::kWarning) << check->message;
    EXPECT_NE(check->message.find(row.words), std::string::npos) << check->message;
  }
}

TEST_F(StatusInProcess, MissingKeysAreReportedAsAbsent) {
  // The same two keys now answer that they do not exist. That is an answer and not a doubt: an
  // absent package list is an error, and an absent RunAsPPL is fine.
  const std::vector<Check> checks = StatusWithKeysRefused(ERROR_FILE_NOT_FOUND);
  const struct {
    const char *key;
    Outcome outcome;
    const char *words;
  } rows[] = {
      {"package_list", Outcome::kError, "is absent, so the LSA loads no notification package"},
      {"lsa_protection", Outcome::kOk, "RunAsPPL is set neither under the Lsa key nor by Group "
                                       "Policy"},
      {"event_source", Outcome::kWarning, "Verbwarden is not there"},
  };
  for (const auto &row : rows) {
    const Check *check = Find(checks, row.key);
    ASSERT_NE(check, nullptr) << row.key;
    EXPECT_EQ(check->outcome, row.outcome) << check->message;
    EXPECT_NE(check->message.find(row.words), std::string::npos) << check->message;
  }
  // The absent package list alone is an error, and one error outweighs the warning of the event
  // source.
  EXPECT_EQ(StatusExitStatus(checks), 2);
}

// Wine is a workstation: the role of a domain controller, and of a server, is handed over.
BYTE product_type = VER_NT_WORKSTATION;

BOOL WINAPI ProductTypeVersion(OSVERSIONINFOA *version) {
  // The real call fills in the structure, so it has to come before the product type is written
  // over.
  const BOOL got = reinterpret_cast<decltype(&GetVersionExA)>(real_call)(version);
  // wProductType exists only in the longer OSVERSIONINFOEXA. The size that the caller filled in
  // tells which structure it passed, and writing the field into the shorter one would go past its
  // end.
  if (got && version->dwOSVersionInfoSize >= sizeof(OSVERSIONINFOEXA)) {
    reinterpret_cast<OSVERSIONINFOEXA *>(version)->wProductType = product_type;
  }
  return got;
}

TEST_F(StatusInProcess, SaysWhoseAccountsAreScreened) {
  const struct {
    BYTE type;
    const char *role;
    const char *words;
  } rows[] = {
      {VER_NT_DOMAIN_CONTROLLER, "domain_controller",
       "a domain controller: the passwords of the domain's accounts are screened here"},
      {VER_NT_SERVER, "server", "a member or stand-alone server: only the passwords of this "
                                "machine's local accounts are screened here"},
      {VER_NT_WORKSTATION, "workstation", "a workstation: only the passwords of this machine's "
                                          "local accounts"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.role);
    // Set before CollectStatus, since the replacement reads it at the time of the call.
    product_type = row.type;
    std::vector<Check> checks;
    {
      ScopedImport version(GetModuleHandleA(nullptr), "KERNEL32.dll", "GetVersionExA",
                           reinterpret_cast<void *>(&ProductTypeVersion));
      ASSERT_TRUE(version.installed());
      real_call = version.previous();
      checks = CollectStatus();
    }
    const Check *check = Find(checks, "role");
    ASSERT_NE(check, nullptr);
    // The role is information only: each of the three kinds of machine is kOk, and only the text
    // and the fact differ.
    EXPECT_EQ(check->outcome, Outcome::kOk);
    EXPECT_NE(check->message.find(row.words), std::string::npos) << check->message;
    // Fatal, because the next line reads facts[0], which an empty list does not have.
    ASSERT_EQ(check->facts.size(), 1u);
    EXPECT_EQ(check->facts[0].text, row.role);
  }
}

// A system directory whose name the ANSI code page cannot spell (Greek and CJK: wine's code page
// is 1252), as GetSystemDirectoryW gives it: the word list, the store (read whole too) and the
// copies beside them are reached by their wide names, never by the '?' forms the ANSI calls would
// make of them; the messages show the paths as the ANSI code page spells them, as they show every
// path.
TEST_F(StatusInProcess, ASystemDirectoryOutsideTheAnsiCodePageIsReadByItsWideName) {
  ASSERT_TRUE(MakeHealthyWithHashes());
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  RemovedAtEnd removed;
  const std::wstring folder = removed.Add(
      std::wstring(temp) + L"\x03C3\x03CD\x03C3\x03C4\x03B7\x03BC\x03B1 \x5B57");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(WriteWholeFile(removed.Add(folder + L"\\allwords"), "winter\nsummer2024\nLetMeIn\n"));
  ASSERT_TRUE(WriteWholeFile(removed.Add(folder + L"\\allhashes"), HealthyStore()));
  ASSERT_TRUE(
      WriteWholeFile(removed.Add(folder + L"\\allhashes.4242-0.new"), std::string(64, 'h')));
  const std::string shown = AnsiOf(folder);
  ASSERT_NE(shown.find('?'), std::string::npos) << "the ANSI code page spells " << shown;

  std::vector<Check> checks;
  {
    const ReportedSystemDirectory directory(folder);
    ASSERT_TRUE(directory.installed());
    checks = CollectStatus(true);
  }
  const struct {
    const char *key;
    Outcome outcome;
    std::string words;  // what the message begins with
  } rows[] = {
      {"word_list", Outcome::kOk, shown + "\\allwords: 3 lines, "},
      {"hash_store", Outcome::kOk, shown + "\\allhashes: "},
      {"temporary_lists", Outcome::kWarning,
       "1 copy in " + shown + ", 64 bytes in all: allhashes.4242-0.new (64 bytes), left by "
       "lexsieve update-hashes runs"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.key);
    const Check *check = Find(checks, row.key);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->outcome, row.outcome) << check->message;
    EXPECT_EQ(check->message.substr(0, row.words.size()), row.words);
  }
  const Check *store = Find(checks, "hash_store");
  ASSERT_NE(store, nullptr);
  EXPECT_NE(store->message.find("(read whole: every index record and entry holds"),
            std::string::npos)
      << store->message;
}

}  // namespace
