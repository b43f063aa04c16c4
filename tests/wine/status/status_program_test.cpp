// lexsieve status run as an administrator runs it, its own process, against the real module,
// registry and files of the test prefix: one broken thing a row, its line and its exit status,
// the same in --json, and nothing changed by the check.
//
// Wine runs no LSA process: a stand-in named lsass.exe, with or without the module loaded,
// gives the program the LSA it looks for.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hash_store/store_format.h"
#include "tests/wine/status/machine_state.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/owners.h"
#include "tools/common/usage_status.h"
#include "tools/common/tests/json_reader.h"

namespace {

using namespace std::string_literals;

// kWithModule: the LSA has loaded every installed package's module; kWithoutHashes: Lexsieve.dll
// but not LexsieveHashes.dll.
enum class Lsa { kNone, kWithModule, kWithoutModule, kWithoutHashes };

// A line the run must print: its start ("error: module: ") and words further on in it.
struct Expected {
  // An expected line counts as found when one printed line both begins with start and holds words
  // somewhere in it. start carries the outcome as well as the title, so "warning: module: " does
  // not match a line that begins "error: module: ".
  std::string start;
  std::string words;
};

// Breaks one thing; what it returns is held while status runs (an open handle).
using Breakage = std::function<std::shared_ptr<void>()>;

struct StatusCase {
  const char *name;
  Lsa lsa;
  Breakage breakage;
  std::vector<Expected> lines;  // every line that is not ok, and any ok line worth a look
  DWORD exit_code;
  bool hashes = false;  // the breached-password package installed beside the word list
  std::string options = "";
  bool audit_only = false;  // the store in place audit-only
};

// One line a check, and the verdict: the word list's checks, then the one line that says the
// breached-password package is not installed, or its seven checks.
const size_t kLines = 12;
// The word list has ten checks. Without the other package the run prints 10 + 1 + 1 = 12 lines,
// the middle one being "not installed"; with it, that one line gives way to seven: 10 + 7 + 1 =
// 18. A new check changes these totals and the key lists of the two NamesEvery tests.
const size_t kLinesWithHashes = 18;

// Undoes a breakage that MakeHealthy cannot (a folder in a file's place) once status has run.
std::shared_ptr<void> Afterwards(std::function<void()> undo) {
  // A shared_ptr built from nullptr and a deleter still owns something: the deleter runs when the
  // last copy goes, although the pointer is null. A unique_ptr would skip its deleter here and the
  // undo would be lost. The undo is copied into the deleter, so whatever it captures must outlive
  // the breakage that returned it.
  return std::shared_ptr<void>(nullptr, [undo](void *) { undo(); });
}

// Serves in two ways: as a breakage of its own in rows where the machine stays healthy, and as the
// return value of breakages that have nothing to hold or undo.
std::shared_ptr<void> Nothing() { return nullptr; }

// GetTempPathA ends the path with a backslash, so callers append a name to the result directly,
// without a separator of their own.
std::string TempDirectory() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return directory;
}

// Makes a breakage that writes one registry value. The lambda copies the bytes but just the
// pointers key and name, so these two must be literals or constants that live until the row runs.
// Nothing has to be undone, because the next MakeHealthy writes the value afresh.
Breakage Value(const char *key, const char *name, uint32_t type, std::vector<unsigned char> bytes) {
  return [=] {
    SetValue(key, name, type, bytes);
    return Nothing();
  };
}

// Joins two breakages into one, applied in order. What the first returns is dropped at once, so a
// handle it held would close, or its undo would run, before status starts. Put a breakage that
// holds something second.
Breakage Both(Breakage first, Breakage second) {
  return [=] {
    first();
    return second();
  };
}

// Makes a breakage that replaces the word list with exactly these bytes, with no line end added. A
// list with zero bytes in it needs the s suffix on its literal; without it the string would end at
// the first zero.
Breakage ListOf(const std::string &bytes) {
  return [=] {
    WriteWholeFile(WordListPath(), bytes);
    return Nothing();
  };
}

std::shared_ptr<void> HoldListForWriting() {
  // The handle has write access. A later open that does not grant FILE_SHARE_WRITE therefore fails
  // with a sharing violation, while one that grants it still succeeds, since this handle shares
  // both reading and writing.
  auto file = std::make_shared<UniqueFile>(CreateFileA(
      WordListPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // The conversion to shared_ptr<void> keeps the deleter made for UniqueFile, so the handle is
  // released properly when the row ends. If the open failed, null is returned and nothing is held;
  // the row then fails because its "held open" line does not appear.
  return *file ? file : nullptr;
}

// The file opened for reading only, sharing nothing, as a copy or a backup program may hold it:
// it keeps the module out as a writer does.
std::shared_ptr<void> HoldSharingNothing(const std::string &path) {
  auto file = std::make_shared<UniqueFile>(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                       nullptr));
  return *file ? file : nullptr;
}

const Expected kNoLsa = {"warning: running LSA: ", "no process named lsass.exe is running"};
// A self-check that cannot run is a warning, not an error. The error, if there is one, is on the
// line of the thing that keeps it from running, so a row that breaks the module needs both lines.
const Expected kSelfCheckNoModule = {"warning: self-check: ",
                                     "not run: the module cannot be used (see above)"};
const Expected kSelfCheckNoList = {"warning: self-check: ",
                                   "not run: the word list cannot be used (see above)"};
const Expected kEventSourceNoModule = {
    "warning: event source: ",
    "does not name a Lexsieve module: C:\\windows\\System32\\Lexsieve.dll"};
// printf 'winter\nsummer2024\nLetMeIn\n' | sha256sum
const char kHealthyListSha256[] =
    "10f6286f72ed7f663321ac650b0a1d7f23bdea66ccd43b7391b94f8f783bae06";
// Spliced into longer messages. Being a char array, it has to be wrapped in std::string where it
// would otherwise be added to a literal, because two char pointers cannot be added.
const char kLsaValueName[] = "RunAsPPL under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa";

std::vector<StatusCase> Cases() {
  const std::string own = OwnMachineName(), other = OtherMachineName();
  return {
      {"healthy, the LSA has loaded it", Lsa::kWithModule, Nothing,
       {{"ok: running LSA: ", "has loaded C:\\"}}, 0},
      {"healthy, no LSA process", Lsa::kNone, Nothing, {kNoLsa}, 1},
      {"the LSA has not loaded it", Lsa::kWithoutModule, Nothing,
       {{"error: running LSA: ",
         "has not loaded Lexsieve, so no password is screened: the package list names it, and "
         "the LSA loads its packages when it starts: restart the machine"}},
       2},
      // The module.
      {"module missing", Lsa::kNone, [] { RemoveModule(); return Nothing(); },
       {{"error: module: ", "Lexsieve.dll is not there, so the LSA loads no Lexsieve: copy the "
                            "Lexsieve.dll built for " + own},
        kEventSourceNoModule, kSelfCheckNoModule, kNoLsa},
       2},
      {"module missing while the LSA has it loaded", Lsa::kWithModule,
       [] { RemoveModule(); return Nothing(); },
       {{"warning: module: ", "is not there, so the LSA loads no Lexsieve: copy the Lexsieve.dll "
                              "built for " + own + " into C:\\windows\\system32, then restart "
                              "(the running LSA has the module loaded: passwords are screened "
                              "until the next restart)"},
        kEventSourceNoModule, kSelfCheckNoModule},
       1},
      {"module of the other processor", Lsa::kNone,
       [] { ReplaceModule(ReadWholeFile(LEXSIEVE_OTHER_MODULE)); return Nothing(); },
       {{"error: module: ", "is built for " + other + ", but the LSA of this Windows runs on " +
                                own + " and cannot load it"},
        kSelfCheckNoModule, kNoLsa},
       2},
      {"module not Lexsieve's", Lsa::kNone,
       [] { ReplaceModule(ReadWholeFile(SystemDirectory() + "\\version.dll")); return Nothing(); },
       {{"error: module: ", "Lexsieve.dll: not a Lexsieve module: "},
        {"warning: event source: ", "System32\\Lexsieve.dll is not a Lexsieve module"},
        kSelfCheckNoModule, kNoLsa},
       2},
      // The package list.
      {"package not listed", Lsa::kNone,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0\0"s)),
       {{"error: package list: ", "Lexsieve is not listed in \"Notification Packages\" under "
                                  "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa (it lists "
                                  "scecli): run lexsieve install, then restart"},
        kNoLsa},
       2},
      {"package listed behind an empty string", Lsa::kNone,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0\0Lexsieve\0\0"s)),
       {{"error: package list: ", "only after an empty string, where the LSA stops reading"},
        kNoLsa},
       2},
      {"package list a REG_SZ", Lsa::kNone,
       Value(kLsaKey, "Notification Packages", REG_SZ, Utf16("Lexsieve\0"s)),
       {{"error: package list: ", "is REG_SZ, not REG_MULTI_SZ"}, kNoLsa}, 2},
      {"package not listed while the LSA has it loaded", Lsa::kWithModule,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0\0"s)),
       {{"warning: package list: ", "screened until the next restart"}}, 1},
      // LSA protection.
      {"RunAsPPL 1", Lsa::kNone, Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(1)),
       {{"error: LSA protection: ", "on with a UEFI lock: " + std::string(kLsaValueName) +
                                        " is 1; a protected LSA loads only packages signed for "
                                        "protected processes, so it does not load Lexsieve"},
        kNoLsa},
       2},
      {"RunAsPPL 2", Lsa::kNone, Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(2)),
       {{"error: LSA protection: ", "on: " + std::string(kLsaValueName) + " is 2"}, kNoLsa}, 2},
      {"RunAsPPL 2 by policy over 0", Lsa::kNone,
       Both(Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(0)),
            Value(kPolicyKey, "RunAsPPL", REG_DWORD, DwordBytes(2))),
       {{"error: LSA protection: ", "on: RunAsPPL under HKLM\\SOFTWARE\\Policies\\Microsoft\\"
                                    "Windows\\System (Group Policy) is 2, which wins over " +
                                        std::string(kLsaValueName)},
        kNoLsa},
       2},
      {"RunAsPPL 0 by policy over 1", Lsa::kWithModule,
       Both(Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(1)),
            Value(kPolicyKey, "RunAsPPL", REG_DWORD, DwordBytes(0))),
       {{"ok: LSA protection: ", "off: RunAsPPL under HKLM\\SOFTWARE\\Policies"}}, 0},
      {"RunAsPPL 2 and the LSA without the module", Lsa::kWithoutModule,
       Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(2)),
       {{"error: LSA protection: ", "on: "},
        {"error: running LSA: ", "has not loaded Lexsieve, so no password is screened: LSA "
                                 "protection keeps it out"}},
       2},
      // The event source.
      {"event source missing", Lsa::kWithModule,
       [] { DeleteKey(kEventSourceKey); return Nothing(); },
       {{"warning: event source: ", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\"
                                    "Security\\Verbwarden is not there, so the module's events "
                                    "in the Security log show no text: run lexsieve install"}},
       1},
      {"event source pointing elsewhere", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
             Utf16("%SystemRoot%\\System32\\kernel32.dll\0"s)),
       {{"warning: event source: ", "its EventMessageFile %SystemRoot%\\System32\\kernel32.dll "
                                    "does not name a Lexsieve module"}},
       1},
      {"event source without error events", Lsa::kWithModule,
       Value(kEventSourceKey, "TypesSupported", REG_DWORD, DwordBytes(4)),
       {{"warning: event source: ", "its TypesSupported, 4, leaves out error events"}}, 1},
      // The word list.
      {"list missing", Lsa::kWithModule,
       [] { DeleteFileA(WordListPath().c_str()); return Nothing(); },
       {{"error: word list: ", "allwords is not there: the module accepts every password and "
                               "writes event 1 (\"Dictionary file not found.\")"},
        kSelfCheckNoList},
       2},
      {"list empty", Lsa::kWithModule, ListOf(""),
       {{"error: word list: ", "allwords is empty: the module accepts every password and writes "
                               "event 2 (\"Dictionary file is empty\")"},
        kSelfCheckNoList},
       2},
      {"list held open for writing", Lsa::kWithModule, HoldListForWriting,
       {{"error: word list: ", "allwords is held open for writing by another program"},
        kSelfCheckNoList},
       2},
      {"list held open for reading, sharing nothing", Lsa::kWithModule,
       [] { return HoldSharingNothing(WordListPath()); },
       {{"error: word list: ", "allwords is held open, sharing nothing, by another program, so "
                               "the module cannot open it: the module accepts every password"},
        kSelfCheckNoList},
       2},
      {"list with CR LF line ends", Lsa::kWithModule, ListOf("winter\r\nsummer2024\r\n"),
       {{"warning: word list: ", "2 lines, 20 bytes, CR LF line ends, 1 lint warning, SHA-256 "},
        {"ok: self-check: ", "refused the list's first line"}},
       1},
      // The empty line is not what its author wrote a word for: the self-check takes the next.
      {"list whose first line is empty", Lsa::kWithModule, ListOf("\nwinter\n"),
       {{"warning: word list: ", "1 lint warning"},
        {"ok: self-check: ", "refused line 2 of the list (the first that a password typed as "
                             "written matches, as the module counts lines)"}},
       1},
  };
}

// Splits the output at line feeds. A line feed at the very end adds no empty last line, so
// "a\nb\n" gives two lines, while a blank line in the middle is kept and counts towards the total.
// Empty output gives an empty vector, so callers check the size before they use back().
std::vector<std::string> Lines(const std::string &out) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < out.size()) {
    const size_t end = out.find('\n', from);
    // The last piece may lack its line feed; it is then taken up to the end of the string and the
    // loop stops.
    lines.push_back(out.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

bool Starts(const std::string &line, const std::string &start) {
  // compare looks at no more than start.size() characters from the front. A line shorter than
  // start compares unequal instead of reading past its end.
  return line.compare(0, start.size(), start) == 0;
}

ProgramRun RunStatus(const std::string &options = "") {
  // The program's path is quoted in case it holds spaces; the options are not, so "--json
  // --verify" reaches the program as two arguments. LEXSIEVE_PROGRAM has to be a string literal,
  // since it is joined to its neighbours at compile time.
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" status" + (options.empty() ? "" : " " + options),
                    "");
}

// What the verdict says of the screening: not screened on an error; where no LSA was found,
// with nothing else wrong, that it cannot be told; else screened.
// An audit-only store screens too, and the verdict says what it does.
enum class Told { kScreened, kNotScreened, kCannotTell, kScreenedAuditOnly };

Told TellsOf(const StatusCase &row) {
  if (row.exit_code == 2) return Told::kNotScreened;
  if (row.lsa == Lsa::kNone) return Told::kCannotTell;
  return row.audit_only ? Told::kScreenedAuditOnly : Told::kScreened;
}

// With the breached-password package installed, its rows break only it: the word list still
// screens.
void ExpectVerdict(const std::string &verdict, const JsonValue *screened, Told told,
                   bool hashes = false) {
  const char *const kStarts[] = {"verdict: passwords are screened by Lexsieve",
                                 "verdict: passwords are NOT screened by Lexsieve now: ",
                                 "verdict: cannot tell whether passwords are screened by "
                                 "Lexsieve: ",
                                 "verdict: passwords are screened by Lexsieve"};
  const char *const kHashesStarts[] = {
      "verdict: passwords are screened by Lexsieve (word list and breached-password store)",
      "verdict: passwords are NOT screened by Lexsieve's breached-password store now, only by "
      "its word list: ",
      kStarts[2],
      "verdict: passwords are screened by Lexsieve's word list; its breached-password store is "
      "audit-only: breached passwords are logged, not refused"};
  EXPECT_TRUE(Starts(verdict, (hashes ? kHashesStarts : kStarts)[static_cast<int>(told)]))
      << verdict;
  if (told == Told::kCannotTell) {
    EXPECT_NE(verdict.find("whether the running LSA has loaded it could not be told; to tell, "),
              std::string::npos)
        << verdict;
  }
  ASSERT_NE(screened, nullptr);
  if (told == Told::kCannotTell) {
    EXPECT_EQ(screened->kind, JsonValue::Kind::kNull);
  } else {
    EXPECT_EQ(screened->kind, JsonValue::Kind::kBool);
    EXPECT_EQ(screened->boolean, told == Told::kScreened || told == Told::kScreenedAuditOnly);
  }
}

// The JSON object says what the lines say: the same checks in the same order, each with its
// outcome and message, and the same verdict and exit status.
void ExpectJsonMatches(const std::vector<std::string> &lines, DWORD exit_code, Told told,
                       bool hashes = false, const std::string &options = "") {
  // Runs the program a second time, with the same breakage still in place, and compares it with
  // the lines of the first run. The row's own options are passed on, so a --verify row is verified
  // in both forms.
  const ProgramRun run = RunStatus("--json" + (options.empty() ? "" : " " + options));
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, exit_code) << "--json exit status";
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.out, &json, &error)) << error << "\n" << run.out;
  const JsonValue *checks = json.Find("checks");
  ASSERT_TRUE(checks != nullptr && checks->kind == JsonValue::Kind::kObject) << run.out;
  // Each check is one line and the verdict is one more. This is an ASSERT because the loop below
  // uses the same index for the members and the lines.
  ASSERT_EQ(checks->members.size() + 1, lines.size()) << run.out;
  // Goes by position, which works because the reader keeps an object's members in a list in the
  // order it read them. A check that is printed in one place and written to JSON in another fails
  // here.
  for (size_t i = 0; i < checks->members.size(); ++i) {
    const JsonValue &check = checks->members[i].second;
    const JsonValue *outcome = check.Find("outcome");
    const JsonValue *message = check.Find("message");
    ASSERT_TRUE(outcome != nullptr && message != nullptr) << checks->members[i].first;
    // The outcome's word in JSON is the same word that opens the line, so the prefix is built from
    // it rather than from a table of outcomes.
    const std::string start = outcome->text + ": ";
    ASSERT_TRUE(Starts(lines[i], start)) << lines[i];
    // "ok: module: MESSAGE": the title stands between the outcome and the message.
    const size_t title_end = lines[i].find(": ", start.size());
    ASSERT_NE(title_end, std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(title_end + 2), message->text) << checks->members[i].first;
  }
  ASSERT_NE(json.Find("verdict"), nullptr);
  // The JSON text leaves out the "verdict: " that the line carries.
  EXPECT_EQ("verdict: " + json.Find("verdict")->text, lines.back());
  ExpectVerdict(lines.back(), json.Find("screened"), told, hashes);
  ASSERT_NE(json.Find("exit_status"), nullptr);
  // The exit status is stated inside the object as well, for a script that has the output but not
  // the process. It must equal the code that the process really returned, which is checked above.
  EXPECT_EQ(json.Find("exit_status")->number, exit_code);
  ASSERT_NE(json.Find("program"), nullptr);
  // "program" holds the processor the program was built for, not a name or a path.
  EXPECT_EQ(json.Find("program")->text, OwnMachineName());
}

// Each test starts from a healthy prefix with the word list's package alone. A test that needs the
// breached-password package as well has to ask for it with MakeHealthyWithHashes, or through a row
// with hashes set.
class StatusProgram : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
  // prefix.
  void SetUp() override { ASSERT_TRUE(MakeHealthy()); }
  // Leaves the prefix healthy for whatever runs next, since the last row of a table leaves its
  // breakage behind.
  void TearDown() override { MakeHealthy(); }
};

// Runs status on the row's configuration: its lines, its exit status, the same in JSON, and
// nothing changed.
void ExpectStatus(const StatusCase &row) {
  SCOPED_TRACE(row.name);
  ASSERT_TRUE(row.hashes ? MakeHealthyWithHashes() : MakeHealthy());
  std::unique_ptr<StandInLsa> lsa;
  if (row.lsa != Lsa::kNone) {
    lsa.reset(new StandInLsa(row.lsa != Lsa::kWithoutModule,
                             row.hashes && row.lsa == Lsa::kWithModule));
    ASSERT_TRUE(lsa->started()) << LEXSIEVE_STAND_IN;
  }
  const std::shared_ptr<void> held = row.breakage();
  const StatusInputs before = ReadStatusInputs();

  const ProgramRun run = RunStatus(row.options);
  ASSERT_TRUE(run.started) << LEXSIEVE_PROGRAM;
  EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), row.hashes ? kLinesWithHashes : kLines) << run.out;
  EXPECT_TRUE(Starts(lines.back(), "verdict: ")) << lines.back();
  for (const Expected &expected : row.lines) {
    bool found = false;
    for (const std::string &line : lines) {
      found = found ||
              (Starts(line, expected.start) && line.find(expected.words) != std::string::npos);
    }
    EXPECT_TRUE(found) << "no line " << expected.start << "..." << expected.words << "\n"
                       << run.out;
  }
  // Every other check is ok.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (Starts(lines[i], "ok: ")) continue;
    bool expected = false;
    for (const Expected &line : row.lines) expected = expected || Starts(lines[i], line.start);
    EXPECT_TRUE(expected) << "unexpected: " << lines[i];
  }
  if (lsa) {
    const std::string id = "lsass.exe (process " + std::to_string(lsa->id()) + ")";
    EXPECT_NE(run.out.find(id), std::string::npos) << "the stand-in is the LSA it found";
  }
  ExpectJsonMatches(lines, row.exit_code, TellsOf(row), row.hashes, row.options);
  EXPECT_EQ(ReadStatusInputs(), before) << "status changed what it checks";
}

TEST_F(StatusProgram, GivesEachBrokenThingItsLineAndExitStatus) {
  for (const StatusCase &row : Cases()) ExpectStatus(row);
}

// Values of any type and size where the checks read: a clear line, the stated exit status,
// nothing changed, no crash.
TEST_F(StatusProgram, JudgesRegistryValuesOfAnyTypeAndSize) {
  const char *const kPackages = "Notification Packages";
  // 256 KiB with no zero byte anywhere: too large for a small fixed buffer and without an end for
  // code that looks for a terminator.
  const std::vector<unsigned char> kHuge(256 * 1024, 0xFF);
  // 20,000 characters of two bytes each make the 40,000 bytes in the row's name. No closing zero
  // is added, so a reader has to go by the value's size.
  std::vector<unsigned char> long_path = Utf16(std::string(20000, 'A'));
  // Asks just that the error names the value, for the row where the type is wrong in yet another
  // way.
  const Expected kPackageError = {"error: package list: ", "Notification Packages"};
  // A value of a type or size that cannot be read as a number is neither on nor off. The rows
  // expect a warning that says so, not an ok line and not an error.
  const Expected kProtectionUnknown = {"warning: LSA protection: ",
                                       "so cannot tell whether the LSA runs protected"};
  const Expected kSourceWarning = {"warning: event source: ", "show no text"};
  // These rows use the breakages of the first table but put odd types, sizes and endings in the
  // values. With Lsa::kWithModule the worst outcome here is a warning and the code 1, while a
  // package list that does not name Lexsieve, with no LSA to show it loaded, is an error and gives
  // 2.
  const StatusCase rows[] = {
      {"package list of 256 KiB binary", Lsa::kNone, Value(kLsaKey, kPackages, REG_BINARY, kHuge),
       {{"error: package list: ", "is REG_BINARY, not REG_MULTI_SZ"}, kNoLsa}, 2},
      {"package list of type 0 and 0 bytes", Lsa::kNone, Value(kLsaKey, kPackages, REG_NONE, {}),
       {{"error: package list: ", "is REG_NONE, not REG_MULTI_SZ"}, kNoLsa}, 2},
      {"package list a REG_DWORD", Lsa::kNone,
       Value(kLsaKey, kPackages, REG_DWORD, DwordBytes(0x4C)), {kPackageError, kNoLsa}, 2},
      {"package list of one byte", Lsa::kNone, Value(kLsaKey, kPackages, REG_MULTI_SZ, {'L'}),
       {{"error: package list: ", "is not listed"}, kNoLsa}, 2},
      {"package list of 0 bytes", Lsa::kNone, Value(kLsaKey, kPackages, REG_MULTI_SZ, {}),
       {{"error: package list: ", "is not listed"}, kNoLsa}, 2},
      {"package list of 256 KiB without a zero", Lsa::kNone,
       Value(kLsaKey, kPackages, REG_MULTI_SZ, std::vector<unsigned char>(256 * 1024, 'A')),
       {{"error: package list: ", "is not listed"}, kNoLsa}, 2},
      {"package list without its closing empty string", Lsa::kWithModule,
       Value(kLsaKey, kPackages, REG_MULTI_SZ, Utf16("scecli\0Lexsieve"s)),
       // Windows keeps the bytes as given; wine's registry adds a zero to the last entry.
       {{"warning: package list: ", "open the value in regedit and save it again"}}, 1},
      {"package list of odd size", Lsa::kWithModule,
       Value(kLsaKey, kPackages, REG_MULTI_SZ, [] {
         // This lambda is called on the spot, while the table is built, unlike a breakage.
         // "Lexsieve" and two zeros are 10 characters, 20 bytes; the byte pushed on after them
         // makes the 21 that the message must report.
         std::vector<unsigned char> bytes = Utf16("Lexsieve\0\0"s);
         bytes.push_back(0);
         return bytes;
       }()),
       {{"warning: package list: ", "an odd number of bytes, 21"}}, 1},
      {"RunAsPPL a REG_SZ", Lsa::kWithModule, Value(kLsaKey, "RunAsPPL", REG_SZ, Utf16("1\0"s)),
       {kProtectionUnknown}, 1},
      {"RunAsPPL of 0 bytes", Lsa::kWithModule, Value(kLsaKey, "RunAsPPL", REG_BINARY, {}),
       {kProtectionUnknown}, 1},
      {"RunAsPPL a REG_QWORD", Lsa::kWithModule,
       Value(kLsaKey, "RunAsPPL", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), {kProtectionUnknown}, 1},
      {"RunAsPPL 0xFFFFFFFF", Lsa::kWithModule,
       Value(kLsaKey, "RunAsPPL", REG_DWORD, DwordBytes(0xFFFFFFFF)),
       {{"warning: LSA protection: ", "is 4294967295, a number Windows does not document"}}, 1},
      {"policy RunAsPPL of 256 KiB", Lsa::kWithModule,
       Value(kPolicyKey, "RunAsPPL", REG_MULTI_SZ, kHuge), {kProtectionUnknown}, 1},
      {"EventMessageFile a REG_DWORD", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_DWORD, DwordBytes(1)),
       {{"warning: event source: ", "its EventMessageFile is REG_DWORD, not REG_EXPAND_SZ"}}, 1},
      {"EventMessageFile empty", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ, {}),
       {{"warning: event source: ", "it names no file"}}, 1},
      {"EventMessageFile of 40,000 bytes", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ, long_path), {kSourceWarning}, 1},
      {"EventMessageFile of an unknown variable", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
             Utf16("%NoSuchVariable%\\Lexsieve.dll\0"s)),
       {{"warning: event source: ", "%NoSuchVariable%\\Lexsieve.dll is not there"}}, 1},
      {"EventMessageFile of odd size", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ, {'C', 0, ':'}),
       {kSourceWarning}, 1},
      {"TypesSupported a REG_SZ", Lsa::kWithModule,
       Value(kEventSourceKey, "TypesSupported", REG_SZ, Utf16("1\0"s)),
       {{"warning: event source: ", "its TypesSupported is not a REG_DWORD"}}, 1},
      {"TypesSupported of 3 bytes", Lsa::kWithModule,
       Value(kEventSourceKey, "TypesSupported", REG_BINARY, {1, 0, 0}),
       {{"warning: event source: ", "its TypesSupported is not a REG_DWORD"}}, 1},
      {"no TypesSupported", Lsa::kWithModule,
       [] { DeleteValue(kEventSourceKey, "TypesSupported"); return Nothing(); },
       {{"warning: event source: ", "it has no TypesSupported"}}, 1},
      {"no EventMessageFile", Lsa::kWithModule,
       [] { DeleteValue(kEventSourceKey, "EventMessageFile"); return Nothing(); },
       {{"warning: event source: ", "it has no EventMessageFile"}}, 1},
  };
  for (const StatusCase &row : rows) ExpectStatus(row);
}

// The states that careless or hostile hands leave: each one its line, its exit status and the
// same in JSON, and nothing changed.
TEST_F(StatusProgram, SaysWhatCarelessHandsLeaveBehind) {
  const std::string folder = TempDirectory() + "lexsieve-folder";
  const std::string system = SystemDirectory();
  const std::string own = OwnMachineName();
  const Expected kSourceNoModule = {"warning: event source: ",
                                    "does not name a Lexsieve module: "};
  const Expected kNoMatchableLine = {
      "error: self-check: ", "no line of the word list can be matched by a password of less than "
                             "256 bytes (each holds a zero byte, where a password ends, or is 256 "
                             "bytes or longer), so the module refuses none of them"};
  const std::string list_folder_advice =
      ", not a file, so the module cannot open it: it accepts every password and writes event 1 "
      "(\"Dictionary file not found.\"); ";
  const std::string size_4gib = " 4 GiB or more, which the module cannot use: it takes only the "
                                "low 32 bits of a list's size, ";
  const StatusCase rows[] = {
      {"EventMessageFile of 40,000 characters", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
             Utf16(std::string(40000, 'A') + '\0')),
       {{"warning: event source: ", "its EventMessageFile " + std::string(60, 'A') +
                                        "... (40,000 characters) does not name a Lexsieve module: " +
                                        std::string(60, 'A') +
                                        "... (40,000 characters) cannot be expanded into a path"}},
       1},
      {"EventMessageFile that expands past the longest path", Lsa::kWithModule,
       Value(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
             Utf16("%SystemRoot%\\" + std::string(32760, 'A') + '\0')),
       {{"warning: event source: ", "... (32,773 characters) cannot be expanded into a path"}}, 1},
      {"the module a folder", Lsa::kNone,
       [] {
         RemoveModule();
         CreateDirectoryA(ModulePath().c_str(), nullptr);
         return Afterwards([] { RemoveDirectoryA(ModulePath().c_str()); });
       },
       {{"error: module: ", "Lexsieve.dll is a folder, not a file, so the LSA cannot load a module "
                            "from it: move what it holds elsewhere and remove it (rd \"" +
                                ModulePath() + "\"), then copy the Lexsieve.dll built for " + own},
        kSourceNoModule, kSelfCheckNoModule, kNoLsa},
       2},
      {"the module a link to a folder", Lsa::kNone,
       [folder] {
         RemoveModule();
         LinkToFolder(ModulePath(), folder);
         return Afterwards([] { RemoveLink(ModulePath()); });
       },
       {{"error: module: ", "Lexsieve.dll is a link to a folder, not a file, so the LSA cannot "
                            "load a module from it: remove the link (rd \"" +
                                ModulePath() + "\" removes the link and leaves the folder it "
                                               "points to), then copy the Lexsieve.dll built for " +
                                own},
        kSourceNoModule, kSelfCheckNoModule, kNoLsa},
       2},
      {"the module held open with no sharing", Lsa::kNone,
       [] {
         auto file = std::make_shared<UniqueFile>(CreateFileA(ModulePath().c_str(), GENERIC_READ,
                                                              0, nullptr, OPEN_EXISTING,
                                                              FILE_ATTRIBUTE_NORMAL, nullptr));
         return *file ? file : nullptr;
       },
       {{"error: module: ", "Lexsieve.dll is held open by another program that shares it with no "
                            "one: while it is held so, the LSA cannot load it, nor can this check "
                            "read it; close that program"},
        {"warning: event source: ", "Lexsieve.dll cannot be read (error 32"}, kSelfCheckNoModule,
        kNoLsa},
       2},
      {"a list of one line of 100 KB", Lsa::kWithModule, ListOf(std::string(100 * 1024, 'p')),
       {{"warning: word list: ", "1 lint warning"}, kNoMatchableLine},
       2},
      {"a list whose every line holds a zero byte", Lsa::kWithModule, ListOf("x\0\n\0\n"s),
       {{"warning: word list: ", "lint warnings"}, kNoMatchableLine},
       2},
      {"a list whose every line holds a zero byte inside", Lsa::kWithModule,
       ListOf("a\0b\nlet\0me\0in\n"s),
       {{"warning: word list: ", "lint warnings"}, kNoMatchableLine},
       2},
      {"allwords a folder", Lsa::kWithModule,
       [] {
         DeleteFileA(WordListPath().c_str());
         CreateDirectoryA(WordListPath().c_str(), nullptr);
         return Afterwards([] { RemoveDirectoryA(WordListPath().c_str()); });
       },
       {{"error: word list: ", "allwords is a folder" + list_folder_advice +
                                   "move what it holds elsewhere and remove it (rd \"" +
                                   WordListPath() + "\"), then put a list in place with lexsieve "
                                                    "update-list FILE"},
        kSelfCheckNoList},
       2},
      {"allwords a link to a folder", Lsa::kWithModule,
       [folder] {
         DeleteFileA(WordListPath().c_str());
         LinkToFolder(WordListPath(), folder);
         return Afterwards([] { RemoveLink(WordListPath()); });
       },
       {{"error: word list: ", "allwords is a link to a folder" + list_folder_advice +
                                   "remove the link (rd \"" + WordListPath() +
                                   "\" removes the link and leaves the folder it points to), "
                                   "then put a list in place with lexsieve update-list FILE"},
        kSelfCheckNoList},
       2},
      {"a list of exactly 4 GiB", Lsa::kWithModule,
       [] {
         WriteLargeFile(WordListPath(), 1ull << 32, "winter\n", "");
         return Nothing();
       },
       {{"error: word list: ", "allwords is 4,294,967,296 bytes," + size_4gib +
                                   "0 here, so it finds the list empty, accepts every password "
                                   "and writes event 2 (\"Dictionary file is empty\"); put a list "
                                   "of less than 4 GiB in place with lexsieve update-list FILE"},
        kSelfCheckNoList},
       2},
      {"a list of 4 GiB and 7 bytes", Lsa::kWithModule,
       [] {
         WriteLargeFile(WordListPath(), (1ull << 32) + 7, "winter\n", "summer\n");
         return Nothing();
       },
       {{"error: word list: ",
         "allwords is 4,294,967,303 bytes," + size_4gib +
             (own == "x86" ? "and a 32-bit LSA cannot map the list whole: it accepts every "
                             "password and writes event 4 (\"Cannot map dictionary file\")"
                           : "so it searches only the first 7 bytes and accepts every password "
                             "that only the rest holds")},
        kSelfCheckNoList},
       2},
      {"temporary lists left by update-list", Lsa::kWithModule,
       [system] {
         const char *const kLeft[] = {"allwords.4242-1.new", "ALLWORDS.17-12.NEW",
                                      "allwords.copy.new", "allwords.4242-.new"};
         const size_t sizes[] = {47, 3, 5, 5};
         for (size_t i = 0; i < 4; ++i) {
           WriteWholeFile(system + "\\" + kLeft[i], std::string(sizes[i], 'w'));
         }
         CreateDirectoryA((system + "\\allwords.99-1.new").c_str(), nullptr);
         return Afterwards([system, kLeft] {
           for (const char *name : kLeft) DeleteFileA((system + "\\" + name).c_str());
           RemoveDirectoryA((system + "\\allwords.99-1.new").c_str());
         });
       },
       {{"warning: temporary copies: ",
         "2 copies in " + system + ", 50 bytes in all: ALLWORDS.17-12.NEW (3 bytes), "
                                   "allwords.4242-1.new (47 bytes), left by lexsieve update-list "
                                   "runs that were stopped before they ended; the modules never "
                                   "read them: once no lexsieve update-list, update-hashes or "
                                   "installation of the package is running, delete them (del " +
             system + "\\allwords.*-*.new)"}},
       1},
      // A killed update-hashes leaves its copy of a store, a killed installation the store it
      // kept: each named with its size, beside update-list's.
      {"copies of stores left by update-hashes and by the package", Lsa::kWithModule,
       [system] {
         const char *const kLeft[] = {"allhashes.4242-0.new", "allhashes.kept-by-package",
                                      "allwords.7-0.new", "allhashes.x-0.new"};
         const size_t sizes[] = {1500, 64, 1, 9};
         for (size_t i = 0; i < 4; ++i) {
           WriteWholeFile(system + "\\" + kLeft[i], std::string(sizes[i], 'h'));
         }
         return Afterwards([system, kLeft] {
           for (const char *name : kLeft) DeleteFileA((system + "\\" + name).c_str());
         });
       },
       {{"warning: temporary copies: ",
         "3 copies in " + system + ", 1,565 bytes in all: allwords.7-0.new (1 byte), left by "
             "lexsieve update-list runs that were stopped before they ended; "
             "allhashes.4242-0.new (1,500 bytes), left by lexsieve update-hashes runs that were "
             "stopped before they ended; allhashes.kept-by-package (64 bytes), left by an "
             "installation of the package that was stopped before it ended (the store in place "
             "before it, kept while it might roll back); the modules never read them: once no "
             "lexsieve update-list, update-hashes or installation of the package is running, "
             "delete them (del " + system + "\\allwords.*-*.new, del " + system +
             "\\allhashes.*-*.new, del " + system + "\\allhashes.kept-by-package)"}},
       1},
  };
  for (const StatusCase &row : rows) ExpectStatus(row);
}

// The healthy store with some of its bytes changed, or cut to size bytes.
// The header's checksum written again after a change, so that status finds the change itself.
void Seal(std::string *store) {
  const uint32_t checksum =
      StoreHeaderChecksum(reinterpret_cast<const unsigned char *>(store->data()));
  for (int i = 0; i < 4; ++i) (*store)[kFieldHeaderChecksum + i] = char(checksum >> (8 * i));
}

// The healthy store with some of its bytes changed, or cut to size bytes.
Breakage StoreChanged(std::function<void(std::string *)> change) {
  // Nothing is read or changed until the row runs. Each run starts from the healthy bytes again,
  // so changes from two rows do not add up.
  return [=] {
    std::string store = HealthyStore();
    // The change may resize the string as well as alter bytes in it, which is how the store is cut
    // short.
    change(&store);
    WriteWholeFile(HashStorePath(), store);
    return Nothing();
  };
}

// The breached-password package beside a healthy word list: one broken thing a row, its line
// and its exit status, the same in --json, and nothing changed. The word list screens in every
// row, and says so in the verdict.
TEST_F(StatusProgram, GivesEachBrokenThingOfTheBreachedPasswordPackageItsLine) {
  ASSERT_FALSE(HealthyStore().empty()) << "lexsieve build-hashes built no store";
  const std::string own = OwnMachineName(), other = OtherMachineName();
  const std::string system = SystemDirectory();
  const std::string restart_note = " (the running LSA has LexsieveHashes.dll loaded: passwords "
                                   "are screened against the breached-password store until the "
                                   "next restart)";
  const Expected kNotLoaded = {"error: hashes running LSA: ",
                               "has not loaded LexsieveHashes, so no password is screened "
                               "against the breached-password store: "};
  const Expected kSelfCheckNoModule = {"warning: hashes self-check: ",
                                       "not run: the module cannot be used (see above)"};
  const Expected kSelfCheckNoStore = {"warning: hashes self-check: ",
                                      "not run: the store cannot be used (see above)"};
  const Expected kSourceNoModule = {"warning: hashes event source: ",
                                    "does not name LexsieveHashes.dll: C:\\windows\\System32\\"
                                    "LexsieveHashes.dll"};
  const Expected kHashesNoLsa = {"warning: hashes running LSA: ",
                                 "no process named lsass.exe is running, so cannot tell whether "
                                 "the LSA has loaded LexsieveHashes"};
  const std::string accepts = ": LexsieveHashes.dll accepts every password and writes event ";
  const std::string password = StoreSelfCheckPassword();
  const StatusCase rows[] = {
      {"both packages healthy, the LSA has loaded both", Lsa::kWithModule, Nothing,
       {{"ok: hashes running LSA: ", "has loaded C:\\"},
        {"ok: hashes module: ", "LexsieveHashes.dll: LexsieveHashes 1.0.0.1 for " + own},
        {"ok: hash store: ", "allhashes: 4 entries, 8,256 bytes, built from inputs of "},
        {"ok: hashes self-check: ", "refused the store's self-check password, " + password +
                                        ", and accepted a random password"}},
       0, true},
      {"both packages healthy, the store read whole", Lsa::kWithModule, Nothing,
       {{"ok: hash store: ", "(read whole: every index record and entry holds, and the digest "
                             "agrees)"}},
       0, true, "--verify"},
      {"both packages healthy, no LSA process", Lsa::kNone, Nothing, {kNoLsa, kHashesNoLsa}, 1,
       true},
      {"the LSA has loaded Lexsieve.dll only", Lsa::kWithoutHashes, Nothing,
       {{kNotLoaded.start, kNotLoaded.words + "the package list names it, and the LSA loads its "
                                              "packages when it starts: restart the machine"}},
       2, true},
      // The module.
      {"module missing while the LSA has it loaded", Lsa::kWithModule,
       [] { RemoveHashesModule(); return Nothing(); },
       {{"warning: hashes module: ", "LexsieveHashes.dll is not there, so the LSA loads no "
                                     "LexsieveHashes: copy the LexsieveHashes.dll built for " +
                                         own + " into " + system + ", then restart" +
                                         restart_note},
        kSourceNoModule, kSelfCheckNoModule},
       1, true},
      {"module missing", Lsa::kWithoutHashes, [] { RemoveHashesModule(); return Nothing(); },
       {{"error: hashes module: ", "LexsieveHashes.dll is not there"}, kNotLoaded,
        kSourceNoModule, kSelfCheckNoModule},
       2, true},
      {"module of the other processor", Lsa::kWithoutHashes,
       [] {
         ReplaceHashesModule(ReadWholeFile(LEXSIEVE_OTHER_HASHES_MODULE));
         return Nothing();
       },
       {{"error: hashes module: ", "is built for " + other + ", but the LSA of this Windows runs "
                                   "on " + own + " and cannot load it: copy the "
                                   "LexsieveHashes.dll built for " + own},
        kNotLoaded, kSelfCheckNoModule},
       2, true},
      {"module the word list's", Lsa::kWithoutHashes,
       [] {
         ReplaceHashesModule(ReadWholeFile(LEXSIEVE_BUILT_MODULE));
         return Nothing();
       },
       {{"error: hashes module: ", "LexsieveHashes.dll: not a Lexsieve module of this name: its "
                                   "version block is Lexsieve.dll's, not LexsieveHashes.dll's"},
        kNotLoaded,
        {"warning: hashes event source: ", "is not LexsieveHashes.dll, the breached-password "
                                           "module"},
        kSelfCheckNoModule},
       2, true},
      // The package list.
      {"not listed", Lsa::kWithoutHashes,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0Lexsieve\0\0"s)),
       {{"error: hashes package list: ", "LexsieveHashes is not listed in \"Notification "
                                         "Packages\" under HKLM\\SYSTEM\\CurrentControlSet\\"
                                         "Control\\Lsa (it lists scecli, Lexsieve): run lexsieve "
                                         "install-hashes, then restart"},
        {kNotLoaded.start, "run lexsieve install-hashes, then restart"}},
       2, true},
      {"listed behind an empty string", Lsa::kWithoutHashes,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ,
             Utf16("scecli\0Lexsieve\0\0LexsieveHashes\0\0"s)),
       {{"error: hashes package list: ", "LexsieveHashes is listed in \"Notification Packages\" "
                                         "under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa "
                                         "only after an empty string, where the LSA stops "
                                         "reading (it lists scecli, Lexsieve): run lexsieve "
                                         "install-hashes"},
        {kNotLoaded.start, "run lexsieve install-hashes, then restart"}},
       2, true},
      {"not listed while the LSA has it loaded", Lsa::kWithModule,
       Value(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0Lexsieve\0\0"s)),
       {{"warning: hashes package list: ", "then restart" + restart_note}}, 1, true},
      // The event source.
      {"event source missing", Lsa::kWithModule,
       [] { DeleteKey(kHashesSourceKey); return Nothing(); },
       {{"warning: hashes event source: ", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\"
                                           "EventLog\\Security\\LexsieveHashes is not there, so "
                                           "the module's events in the Security log show no "
                                           "text: run lexsieve install-hashes, which writes it "
                                           "afresh"}},
       1, true},
      {"event source of error events alone, as an earlier install-hashes registered it",
       Lsa::kWithModule, Value(kHashesSourceKey, "TypesSupported", REG_DWORD, DwordBytes(1)),
       {{"warning: hashes event source: ", "its TypesSupported, 1, leaves out warning and "
                                           "information events, where it should name error, "
                                           "warning and information events (7), the types the "
                                           "package writes: run lexsieve install-hashes, which "
                                           "writes it afresh"}},
       1, true},
      // The store.
      {"store missing", Lsa::kWithModule,
       [] { DeleteFileA(HashStorePath().c_str()); return Nothing(); },
       {{"error: hash store: ", HashStorePath() + " is not there" + accepts + "1; put a store "
                                "in place with lexsieve update-hashes STORE"},
        kSelfCheckNoStore},
       2, true},
      {"store not a store", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[0] = 'X'; }),
       {{"error: hash store: ", "(8,256 bytes) is not a breached-password store the module can "
                                "read: no LXSHASH1 signature, or a format version or hash kind "
                                "it does not know" + accepts + "2"},
        kSelfCheckNoStore},
       2, true},
      {"store of the earlier format", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[8] = 1; }),
       {{"error: hash store: ", "(8,256 bytes) is a store of format version 1, built by an "
                                "earlier Lexsieve, which the module no longer reads" + accepts +
                                "2; build it again with lexsieve build-hashes and put a store in "
                                "place with lexsieve update-hashes STORE"},
        kSelfCheckNoStore},
       2, true},
      {"store audit-only", Lsa::kWithModule,
       StoreChanged([](std::string *store) {
         (*store)[kFieldMode] = char(kStoreModeAudit);
         Seal(store);
       }),
       {{"ok: hash store: ", "minimum count 1 (0 hashes under it dropped), mode audit only, so "
                             "breached passwords are logged, not refused (its header"},
        {"verdict: ", "passwords are screened by Lexsieve's word list; its breached-password "
                      "store is audit-only: breached passwords are logged, not refused"}},
       0, true, "", true},
      // The self-check names no password whose hash the store does not hold.
      {"store whose self-check password is not among its entries", Lsa::kWithModule,
       StoreChanged([](std::string *store) {
         (*store)[kFieldSelfCheckPassword + 15] ^= 1;
         Seal(store);
       }),
       {{"error: hashes self-check: ", ", which its header names, is not among its entries (its "
                                       "hash is not in the store), so the store was changed since "
                                       "it was built: check it with lexsieve status --verify"}},
       2, true},
      {"store with a damaged header", Lsa::kWithModule,
       StoreChanged([](std::string *store) {
         (*store)[40] ^= 0x10;  // the entries' offset
         Seal(store);
       }),
       {{"error: hash store: ", "allhashes is damaged: its header's index or entries offset "
                                "disagrees with its index bits" + accepts + "3"},
        kSelfCheckNoStore},
       2, true},
      {"store with a header field changed after its checksum", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[160] ^= 1; }),  // the hash lines' count
       {{"error: hash store: ", "allhashes is damaged: its header's checksum does not match its "
                                "fields (a field of the header was changed after the store was "
                                "built)" + accepts + "3"},
        kSelfCheckNoStore},
       2, true},
      {"store cut short", Lsa::kWithModule,
       StoreChanged([](std::string *store) { store->resize(store->size() - 16); }),
       {{"error: hash store: ", "allhashes is damaged: it is 8,240 bytes, where its header's "
                                "entries need 8,256, so it was cut short" + accepts + "3"},
        kSelfCheckNoStore},
       2, true},
      // The header's checksum covers the digest; the entries are read only by a whole
      // verification.
      {"store with a changed digest", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[48] ^= 1; }),
       {{"error: hash store: ", "allhashes is damaged: its header's checksum does not match its "
                                "fields" + std::string(" (a field of the header was changed after "
                                "the store was built)") + accepts + "3"},
        kSelfCheckNoStore},
       2, true},
      {"store with a byte set between its index and its entries", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[5000] = 1; }),
       {{"ok: hash store: ", "(its header agrees with its checksum and its size; lexsieve "
                             "status --verify reads "
                             "it whole)"}},
       0, true},
      {"store with a byte set between its index and its entries, read whole", Lsa::kWithModule,
       StoreChanged([](std::string *store) { (*store)[5000] = 1; }),
       {{"error: hash store: ", "but read whole it is damaged: bytes between the index and the "
                                "entries are not zero"},
        kSelfCheckNoStore},
       2, true, "--verify"},
      {"store held open for writing", Lsa::kWithModule,
       [] {
         auto file = std::make_shared<UniqueFile>(CreateFileA(
             HashStorePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
         return *file ? file : nullptr;
       },
       {{"error: hash store: ", "allhashes is held open for writing by another program, so the "
                                "module cannot open it" + accepts + "1"},
        kSelfCheckNoStore},
       2, true},
      {"store held open for reading, sharing nothing", Lsa::kWithModule,
       [] { return HoldSharingNothing(HashStorePath()); },
       {{"error: hash store: ", "allhashes is held open, sharing nothing, by another program, "
                                "so the module cannot open it" + accepts + "1"},
        kSelfCheckNoStore},
       2, true},
  };
  for (const StatusCase &row : rows) ExpectStatus(row);
}

const Expected kStoreLeftBehind = {
    "warning: breached-password screening: ",
    "a breached-password store is in place but no package screens with it: run lexsieve "
    "install-hashes to screen with it, or delete it"};

// LexsieveHashes.dll alone, as the installer packages leave it without a store: no sign that
// anyone meant it to screen, so one line, and the word list's verdict as before.
TEST_F(StatusProgram, SaysTheBreachedPasswordPackageIsNotInstalled) {
  const StatusCase rows[] = {
      {"neither its module nor its entry", Lsa::kWithModule, Nothing,
       {{"ok: breached-password screening: ", "not installed; to screen passwords against a "
                                              "store of breached ones, put one in place with "
                                              "lexsieve update-hashes STORE and run lexsieve "
                                              "install-hashes, then restart"}},
       0},
      {"its module alone", Lsa::kWithModule,
       [] {
         ReplaceHashesModule(ReadWholeFile(LEXSIEVE_BUILT_HASHES_MODULE));
         return Nothing();
       },
       {{"ok: breached-password screening: ",
         "not installed: " + HashesModulePath() + " is there, but LexsieveHashes is not listed, "
         "nor its event source registered, nor a store in place"}},
       0},
      // What a removal that keeps the administrator's data leaves: a choice to make, and the
      // word list screens as before.
      {"a store left behind", Lsa::kWithModule,
       [] {
         WriteWholeFile(HashStorePath(), HealthyStore());
         return Nothing();
       },
       {kStoreLeftBehind, {"verdict: ", "passwords are screened by Lexsieve, but 1 warning needs attention"}},
       1},
      {"a store and its module, neither entry", Lsa::kWithModule,
       [] {
         WriteWholeFile(HashStorePath(), HealthyStore());
         ReplaceHashesModule(ReadWholeFile(LEXSIEVE_BUILT_HASHES_MODULE));
         return Nothing();
       },
       {kStoreLeftBehind}, 1},
      {"a store left behind, the LSA has not loaded Lexsieve", Lsa::kWithoutModule,
       [] {
         WriteWholeFile(HashStorePath(), HealthyStore());
         return Nothing();
       },
       {kStoreLeftBehind, {"error: running LSA: ", "has not loaded Lexsieve"},
        {"verdict: ", "passwords are NOT screened by Lexsieve now: 1 error, 1 warning"}},
       2},
  };
  for (const StatusCase &row : rows) ExpectStatus(row);
}

TEST_F(StatusProgram, NamesEveryBreachedPasswordCheckByItsKeyInJson) {
  ASSERT_TRUE(MakeHealthyWithHashes());
  StandInLsa lsa(true, true);
  ASSERT_TRUE(lsa.started());
  const ProgramRun run = RunStatus("--json");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.out, &json, &error)) << error;
  EXPECT_EQ(json.Find("format")->number, 2u);
  const JsonValue *checks = json.Find("checks");
  ASSERT_NE(checks, nullptr);
  const char *const kKeys[] = {"module", "package_list", "event_source", "lsa_protection",
                               "lsa_loaded", "lsa_load_event", "role", "word_list",
                               "self_check", "temporary_lists", "hashes_module",
                               "hashes_package_list", "hashes_event_source", "hashes_lsa_loaded",
                               "hashes_lsa_load_event", "hash_store", "hashes_self_check"};
  ASSERT_EQ(checks->members.size(), sizeof kKeys / sizeof kKeys[0]) << run.out;
  for (size_t i = 0; i < checks->members.size(); ++i) EXPECT_EQ(checks->members[i].first, kKeys[i]);
  for (const auto &member : checks->members) {
    EXPECT_EQ(member.second.Find("outcome")->text, "ok") << member.first;
  }
  const JsonValue *module = checks->Find("hashes_module");
  EXPECT_EQ(module->Find("path")->text, HashesModulePath());
  EXPECT_EQ(module->Find("machine")->text, OwnMachineName());
  EXPECT_EQ(module->Find("version")->text, "1.0.0.1");
  EXPECT_EQ(module->Find("sha256")->text.size(), 64u);
  const JsonValue *packages = checks->Find("hashes_package_list")->Find("packages");
  ASSERT_EQ(packages->items.size(), 3u);
  EXPECT_EQ(packages->items[2].text, "LexsieveHashes");
  EXPECT_EQ(checks->Find("hashes_event_source")->Find("types_supported")->number, 7u);
  EXPECT_EQ(checks->Find("hashes_lsa_loaded")->Find("state")->text, "loaded");
  EXPECT_EQ(checks->Find("hashes_lsa_loaded")->Find("process_id")->number, lsa.id());
  // The store's figures, against its own header: 4 entries (3 words and the self-check's).
  const std::string &built = HealthyStore();
  const JsonValue *store = checks->Find("hash_store");
  EXPECT_EQ(store->Find("path")->text, HashStorePath());
  EXPECT_EQ(store->Find("bytes")->number, built.size());
  EXPECT_EQ(store->Find("entries")->number, 4u);
  std::string digest;
  for (size_t i = 48; i < 80; ++i) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(built[i]));
    digest += hex;
  }
  EXPECT_EQ(store->Find("digest")->text, digest);
  EXPECT_EQ(store->Find("built")->text.size(), 20u);
  EXPECT_EQ(store->Find("verified")->text, "header");
  EXPECT_EQ(store->Find("mode")->text, "enforce");
  EXPECT_EQ(store->Find("minimum_count")->number, 1u);
  EXPECT_EQ(store->Find("below_minimum")->number, 0u);
  EXPECT_EQ(json.Find("screened")->kind, JsonValue::Kind::kBool);
  EXPECT_TRUE(json.Find("screened")->boolean);
  EXPECT_EQ(json.Find("verdict")->text,
            "passwords are screened by Lexsieve (word list and breached-password store)");
}

TEST_F(StatusProgram, NamesEveryCheckByItsKeyInJson) {
  // With one argument just Lexsieve.dll is loaded, which suits the prefix from SetUp, where the
  // second package is not installed.
  StandInLsa lsa(true);
  ASSERT_TRUE(lsa.started());
  SYSTEMTIME before = {};
  // The run is enclosed between two readings of the clock, so that the time it reports can be
  // checked without knowing it in advance.
  GetSystemTime(&before);
  const ProgramRun run = RunStatus("--json");
  SYSTEMTIME after = {};
  GetSystemTime(&after);
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.out, &json, &error)) << error;
  // The order and the number of the top-level keys are fixed. A new key fails this test until it
  // is added here, and "format" is what tells scripts which set to expect.
  const char *const kTop[] = {"format", "computer", "program", "program_version", "checked_at",
                              "checks", "screened", "verdict", "exit_status"};
  ASSERT_EQ(json.members.size(), sizeof kTop / sizeof kTop[0]) << run.out;
  for (size_t i = 0; i < json.members.size(); ++i) EXPECT_EQ(json.members[i].first, kTop[i]);
  EXPECT_EQ(json.Find("format")->number, 2u);
  EXPECT_EQ(json.Find("screened")->kind, JsonValue::Kind::kBool);
  EXPECT_TRUE(json.Find("screened")->boolean);
  // The time of the check, in UTC, between the moments before and after the run.
  const std::string at = json.Find("checked_at")->text;
  SYSTEMTIME checked = {};
  // The return value counts the six numbers and says nothing of the Z after them, and a width of 2
  // also accepts a single digit. The length check that follows closes both gaps: 4 + 5 times 2
  // digits and 6 other characters make 20.
  ASSERT_EQ(sscanf(at.c_str(), "%4hu-%2hu-%2huT%2hu:%2hu:%2huZ", &checked.wYear, &checked.wMonth,
                   &checked.wDay, &checked.wHour, &checked.wMinute, &checked.wSecond),
            6)
      << at;
  ASSERT_EQ(at.size(), 20u) << at;
  FILETIME first = {}, last = {}, then = {};
  // The reported time has whole seconds. A run started at 10:00:05.700 reports 10:00:05, which
  // would seem to lie before its own start if the milliseconds stayed. The later moment needs no
  // such change, as cutting a time down cannot push it past that.
  before.wMilliseconds = 0;
  ASSERT_TRUE(SystemTimeToFileTime(&before, &first) && SystemTimeToFileTime(&after, &last) &&
              SystemTimeToFileTime(&checked, &then))
      << at;
  EXPECT_LE(CompareFileTime(&first, &then), 0) << at;
  EXPECT_LE(CompareFileTime(&then, &last), 0) << at;
  // The program's version is its own version block's, where it has one, which is the module's.
  const JsonValue *version = json.Find("program_version");
  DWORD ignored = 0;
  // The size is 0 for a program without a version block. The vector is then empty, and the
  // condition below takes the other branch without calling the remaining functions.
  std::vector<unsigned char> block(GetFileVersionInfoSizeA(LEXSIEVE_PROGRAM, &ignored));
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT fixed_size = 0;
  if (!block.empty() && GetFileVersionInfoA(LEXSIEVE_PROGRAM, 0, DWORD(block.size()),
                                            block.data()) &&
      VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &fixed_size)) {
    EXPECT_EQ(version->text, std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                 std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                 std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                 std::to_string(LOWORD(fixed->dwFileVersionLS)));
    EXPECT_EQ(version->text, json.Find("checks")->Find("module")->Find("version")->text);
  } else {
    // The key stays, with null as its value, so the list of top-level keys is the same for both
    // kinds of build.
    EXPECT_EQ(version->kind, JsonValue::Kind::kNull) << "a version where the program has none";
  }

  const JsonValue *checks = json.Find("checks");
  ASSERT_NE(checks, nullptr);
  // The same ten keys as with both packages, then the single "hashes" entry that says the second
  // one is not installed.
  const char *const kKeys[] = {"module", "package_list", "event_source", "lsa_protection",
                               "lsa_loaded", "lsa_load_event", "role", "word_list",
                               "self_check", "temporary_lists", "hashes"};
  ASSERT_EQ(checks->members.size(), sizeof kKeys / sizeof kKeys[0]);
  for (size_t i = 0; i < checks->members.size(); ++i) EXPECT_EQ(checks->members[i].first, kKeys[i]);
  // The figures that a script puts side by side across controllers.
  const JsonValue *module = checks->Find("module");
  EXPECT_EQ(module->Find("sha256")->text.size(), 64u);
  EXPECT_EQ(module->Find("machine")->text, OwnMachineName());
  EXPECT_EQ(module->Find("version")->text, "1.0.0.1");
  // Searches the raw JSON, where the module's message appears as text, so the version for readers
  // and the one for scripts cannot drift apart.
  EXPECT_NE(run.out.find("Lexsieve 1.0.0.1 for " + std::string(OwnMachineName())),
            std::string::npos)
      << "the line shows the same version";
  const JsonValue *packages = checks->Find("package_list")->Find("packages");
  ASSERT_EQ(packages->kind, JsonValue::Kind::kArray);
  ASSERT_EQ(packages->items.size(), 2u);
  EXPECT_EQ(packages->items[0].text, "scecli");
  EXPECT_EQ(packages->items[1].text, "Lexsieve");
  const JsonValue *list = checks->Find("word_list");
  // The healthy list is "winter", "summer2024" and "LetMeIn", each with a line feed: 7 + 11 + 8 =
  // 26 bytes in 3 lines.
  EXPECT_EQ(list->Find("lines")->number, 3u);
  EXPECT_EQ(list->Find("bytes")->number, 26u);
  EXPECT_EQ(list->Find("lint_warnings")->number, 0u);
  const JsonValue *ends = list->Find("line_ends");
  ASSERT_EQ(ends->kind, JsonValue::Kind::kObject);
  // All three kinds are listed even where the count is 0, so a script need not test whether a key
  // exists.
  ASSERT_EQ(ends->members.size(), 3u);
  EXPECT_EQ(ends->Find("lf")->number, 3u);
  EXPECT_EQ(ends->Find("cr_lf")->number, 0u);
  EXPECT_EQ(ends->Find("cr")->number, 0u);
  EXPECT_EQ(list->Find("sha256")->text, kHealthyListSha256);
  EXPECT_EQ(checks->Find("lsa_loaded")->Find("state")->text, "loaded");
  EXPECT_EQ(checks->Find("lsa_loaded")->Find("process_id")->number, lsa.id());
  EXPECT_EQ(checks->Find("role")->Find("role")->text, "workstation");
  const JsonValue *left = checks->Find("temporary_lists");
  EXPECT_EQ(left->Find("files")->kind, JsonValue::Kind::kArray);
  // With nothing left over the array is empty rather than absent, and the byte count is 0.
  EXPECT_TRUE(left->Find("files")->items.empty());
  EXPECT_EQ(left->Find("bytes")->number, 0u);
  EXPECT_EQ(checks->Find("hashes")->Find("state")->text, "not_installed");
}

TEST_F(StatusProgram, CountsEachKindOfLineEndInJson) {
  StandInLsa lsa(true);
  ASSERT_TRUE(lsa.started());
  ASSERT_TRUE(WriteWholeFile(WordListPath(), "a\nb\r\nc\rd\ne\r\nf\n"));
  const ProgramRun run = RunStatus("--json");
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ReadJson(run.out, &json, &error)) << error;
  const JsonValue *list = json.Find("checks")->Find("word_list");
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->Find("message")->text.find("mixed line ends (3 LF, 2 CR LF, 1 CR)"),
            std::string::npos)
      << list->Find("message")->text;
  const JsonValue *ends = list->Find("line_ends");
  ASSERT_NE(ends, nullptr);
  EXPECT_EQ(ends->Find("lf")->number, 3u);
  EXPECT_EQ(ends->Find("cr_lf")->number, 2u);
  EXPECT_EQ(ends->Find("cr")->number, 1u);
}

#if defined(__x86_64__)
// The x86 program in this 64-bit prefix is what a 32-bit program on 64-bit Windows sees: the
// system directory it is shown is SysWOW64, and the 64-bit LSA's modules are out of its sight.
// Every verb that would look at or change the machine says, in the same words, that it is the
// wrong program, and does nothing: status as for a command line that cannot be used, the others
// as a refusal.
TEST_F(StatusProgram, A32BitProgramOn64BitWindowsSaysItIsTheWrongOne) {
  StandInLsa lsa(true);
  ASSERT_TRUE(lsa.started());
  const StatusInputs before = ReadStatusInputs();
  const std::string kWrongProgram =
      "this is the 32-bit lexsieve.exe on 64-bit Windows, which is shown SysWOW64 where it asks "
      "for the System32 that the 64-bit LSA loads from; run the x64 lexsieve.exe, from the x64 "
      "package (Lexsieve-x64.msi), at a 64-bit prompt";
  const std::string list = WriteScratchFile("wow64-list", "letmein\n");
  const RemovedAtEnd removed{list};
  struct WrongProgramCase {
    std::string arguments;
    DWORD status;
    std::string err;
  };
  const WrongProgramCase rows[] = {
      {"status", kUsageError, "lexsieve: status: nothing checked: " + kWrongProgram + "\n"},
      {"status --json", kUsageError, "lexsieve: status: nothing checked: " + kWrongProgram + "\n"},
      {"install", 1, "lexsieve: install: nothing registered: " + kWrongProgram + "\n"},
      {"install-hashes", 1,
       "lexsieve: install-hashes: nothing registered: " + kWrongProgram + "\n"},
      {"update-list " + list, 1,
       "lexsieve: update-list: " + list + ": " + kWrongProgram + "; nothing changed\n"},
      {"update-hashes " + list, 1,
       "lexsieve: update-hashes: " + list + ": " + kWrongProgram + "; nothing changed\n"},
  };
  for (const WrongProgramCase &row : rows) {
    SCOPED_TRACE(row.arguments);
    const ProgramRun run = RunProgram("\"" LEXSIEVE_OTHER_PROGRAM "\" " + row.arguments, "");
    ASSERT_TRUE(run.started) << LEXSIEVE_OTHER_PROGRAM;
    EXPECT_EQ(run.exit_code, row.status) << run.out;
    EXPECT_EQ(run.out, "") << "no finding, no verdict, no step";
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(ReadStatusInputs(), before);
  }
}
#endif

TEST_F(StatusProgram, RefusesWhatIsNotAnOptionAndExplainsItself) {
  const StatusInputs before = ReadStatusInputs();
  const char *const kBad[] = {"--jsn", "--json --json", "allwords", "-"};
  for (const char *options : kBad) {
    SCOPED_TRACE(options);
    const ProgramRun run = RunStatus(options);
    EXPECT_EQ(run.exit_code, DWORD(kUsageError));
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not an option of status"), std::string::npos) << run.err;
  }
  const ProgramRun help = RunStatus("--help");
  EXPECT_EQ(help.exit_code, 0u);
  const ProgramRun asked = RunProgram("\"" LEXSIEVE_PROGRAM "\" help status", "");
  EXPECT_EQ(asked.exit_code, 0u);
  EXPECT_EQ(asked.out, help.out) << "lexsieve help status is status's own help";
  for (const char *words :
       {"lsa_load_event", "exit_status", "0 every check ok", "\"format\": 2", "program_version",
        "checked_at", "\"screened\": true, false, or null", "temporary_lists", "\"cr_lf\"",
        "packages: an array", "--verify", "hash_store", "hashes_self_check", "not_installed",
        "\"whole\" or \"failed\""}) {
    EXPECT_NE(help.out.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(ReadStatusInputs(), before);
}

}  // namespace
