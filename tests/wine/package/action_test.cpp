// The custom action's data and the command line it builds from it: the word list's path must
// reach lexsieve.exe as exactly one argument, byte for byte, whatever it holds. Checked against
// the two parsers that take it apart: CommandLineToArgvW, and the C run-time of the real
// lexsieve.exe, which names the path it was given when it cannot open it. Beside it, the lines
// the action writes into the log, and the record that the rollback puts back.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "package/action/command_line.h"
#include "package/action/log_lines.h"
#include "package/action/machine_record.h"
#include "tests/wine/support/program_run.h"

namespace {

// The space in "Program Files" is part of the test: argument zero needs quotes of its own, or
// CommandLineToArgvW would end it at "C:\Program" and the count would come to more than three.
const wchar_t kProgram[] = L"C:\\Program Files\\Lexsieve\\lexsieve.exe";

// The name only labels a failure through SCOPED_TRACE; the argument is the path that has to come
// back unchanged.
struct ArgumentCase {
  const char *name;
  std::wstring argument;
};

// By the parsers' rules a backslash is literal unless a run of them meets a quotation mark, which
// is why the rows place backslashes before a mark, at the end and elsewhere. In "C:\no such\" the
// last backslash would swallow the closing quote, so it has to be doubled. Two backslashes and a
// mark inside the path take five backslashes and the mark on the line. The empty row needs a bare
// pair of quotes, without which there would be two arguments and not three.
const ArgumentCase kArguments[] = {
    {"a plain path", L"C:\\lists\\allwords"},
    {"spaces and a tab", L"C:\\no such folder\\all\twords"},
    {"a quotation mark", L"C:\\no such\\a\" update-list \"b"},
    {"backslashes before a quotation mark", L"C:\\no such\\a\\\\\"b"},
    {"a trailing backslash", L"C:\\no such\\"},
    {"trailing backslashes", L"\\\\example.org\\share\\\\\\"},
    {"backslashes inside", L"\\\\example.org\\SYSVOL\\a\\\\b"},
    {"brackets and a bar", L"C:\\no such\\[ProgramFilesFolder]|x"},
    {"only quotation marks", L"\"\""},
    {"empty", L""},
};

// Turns each UTF-16 unit into one char, which is exact only for ASCII; the rows of kArguments keep
// to it, so the text can be compared with what the program prints.
std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// Each row goes through both parsers: first the line for kProgram is only taken apart, with
// nothing started, then the same verb and argument are given to the built program and looked for
// in its error text.
TEST(ActionCommandLine, CarriesTheArgumentWhole) {
  for (const ArgumentCase &row : kArguments) {
    SCOPED_TRACE(row.name);
    ActionData data;
    data.program = kProgram;
    data.verb = L"update-list";
    // Set for the empty row as well, so that an empty argument still takes its place on the line
    // instead of vanishing from it.
    data.has_argument = true;
    data.argument = row.argument;
    const std::wstring line = CommandLine(data);
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    // This has to be an ASSERT: the lines below index up to arguments[2], which is there only when
    // the count is three.
    ASSERT_EQ(count, 3) << Narrow(line);
    EXPECT_EQ(std::wstring(arguments[0]), kProgram);
    EXPECT_EQ(std::wstring(arguments[1]), L"update-list");
    EXPECT_EQ(std::wstring(arguments[2]), row.argument) << Narrow(line);
    // CommandLineToArgvW puts the pointers and the strings into one allocation, so a single
    // LocalFree releases them all, and only after the last comparison.
    LocalFree(arguments);

    if (row.argument.empty()) continue;  // the program refuses an empty path before naming it
    const std::string program = LEXSIEVE_BUILT_PROGRAM;
    // Only the program changes; verb and argument stay as they were checked above, so a failure
    // from here on lies with how the run-time splits the line.
    data.program = std::wstring(program.begin(), program.end());
    const ProgramRun run = RunProgram(Narrow(CommandLine(data)), "");
    // The rows' paths must not open on the test machine: the check below reads the path out of the
    // error message, and a run that succeeds prints none.
    EXPECT_NE(run.exit_code, 0u);
    // The colon after the path pins its end. Had the last backslash of "C:\no such\" been lost,
    // the message would read "C:\no such:" and the search would fail.
    EXPECT_NE(run.err.find("update-list: " + Narrow(row.argument) + ":"), std::string::npos)
        << "lexsieve.exe said: " << run.err;
  }
}

// expected is compared only when parsed is true, so the refused rows leave it empty.
struct DataCase {
  const char *name;
  std::wstring data;
  bool parsed;
  ActionData expected;
};

const DataCase kData[] = {
    {"a verb", L"C:\\p.exe|C:\\x.msi||install", true,
     {L"C:\\p.exe", L"C:\\x.msi", L"", L"install", false, L""}},
    {"a verb and its argument, bars and all", L"C:\\p.exe|C:\\x.msi|60|update-list|a|b|", true,
     {L"C:\\p.exe", L"C:\\x.msi", L"60", L"update-list", true, L"a|b|"}},
    {"an empty argument", L"C:\\p.exe|C:\\x.msi||update-list|", true,
     {L"C:\\p.exe", L"C:\\x.msi", L"", L"update-list", true, L""}},
    {"no package to take a copy from", L"C:\\p.exe|||uninstall", true,
     {L"C:\\p.exe", L"", L"", L"uninstall", false, L""}},
    {"a bound as given, checked later", L"C:\\p.exe|C:\\x.msi|x|install", true,
     {L"C:\\p.exe", L"C:\\x.msi", L"x", L"install", false, L""}},
    {"no bound field", L"C:\\p.exe|C:\\x.msi|install", false, {}},
    {"no package field", L"C:\\p.exe|install", false, {}},
    {"no bar", L"C:\\p.exe install", false, {}},
    {"no program", L"|C:\\x.msi||install", false, {}},
    {"no verb", L"C:\\p.exe|C:\\x.msi||", false, {}},
    {"nothing", L"", false, {}},
};

TEST(ActionData, SplitsProgramPackageBoundVerbAndArgument) {
  for (const DataCase &row : kData) {
    SCOPED_TRACE(row.name);
    ActionData parsed;
    ASSERT_EQ(ParseActionData(row.data, &parsed), row.parsed);
    if (!row.parsed) continue;
    EXPECT_EQ(parsed.program, row.expected.program);
    EXPECT_EQ(parsed.database, row.expected.database);
    EXPECT_EQ(parsed.bound, row.expected.bound);
    EXPECT_EQ(parsed.verb, row.expected.verb);
    EXPECT_EQ(parsed.has_argument, row.expected.has_argument);
    EXPECT_EQ(parsed.argument, row.expected.argument);
  }
}

// STEPTIMEOUT: unset, the default of 30 minutes; else whole seconds, up to a week.
TEST(ActionData, TakesTheBoundInSeconds) {
  const struct {
    std::wstring text;
    unsigned long seconds;
  } rows[] = {
      {L"", 1800}, {L"1", 1}, {L"90", 90}, {L"604800", 604800}, {L"604801", 0},
      {L"0", 0},   {L"-5", 0}, {L"1.5", 0}, {L"10 ", 0},        {L"99999999999999999999", 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    EXPECT_EQ(StepBound(row.text), row.seconds);
  }
  EXPECT_EQ(DurationText(1800), "30 minutes");
  EXPECT_EQ(DurationText(61), "1 minute 1 second");
  EXPECT_EQ(DurationText(3), "3 seconds");
  EXPECT_EQ(DurationText(604800), "10,080 minutes");  // the longest bound, grouped as every count
}

// Both texts are complete lines compared for equality, so a row also shows what must not be added
// or dropped.
struct LineCase {
  const char *name;
  std::string written;  // by lexsieve.exe
  std::string logged;
};

// The program's lines as the installer's log shows them.
const LineCase kLines[] = {
    {"a step's line", "ok: event source Verbwarden registered under the Security log (code 0)",
     "lexsieve: ok: event source Verbwarden registered under the Security log (code 0)"},
    {"an error line, which names the program already",
     "lexsieve: update-list: C:\\x: cannot open: error 2: File not found; nothing changed",
     "lexsieve: update-list: C:\\x: cannot open: error 2: File not found; the list in place is "
     "unchanged"},
    {"update-hashes's refusal, which leaves the store in place",
     "lexsieve: update-hashes: \\\\srv\\s\\allhashes: cannot open: error 5: Access denied; "
     "nothing changed",
     "lexsieve: update-hashes: \\\\srv\\s\\allhashes: cannot open: error 5: Access denied; "
     "the store in place is unchanged"},
    {"an install that found its registrations in place", "already installed: nothing changed",
     "lexsieve: already installed: the registrations were in place already"},
    {"nothing changed, not at the end",
     "lexsieve: a; nothing changed; b", "lexsieve: a; nothing changed; b"},
    {"uninstall's advice to delete the module, which the package deletes itself",
     "uninstalled: restart the machine, and the LSA no longer loads Lexsieve; then delete "
     "C:\\windows\\system32\\Lexsieve.dll",
     "lexsieve: uninstalled: restart the machine, and the LSA no longer loads Lexsieve"},
    {"a failed step, which the package rolls back",
     "lexsieve: install failed; a step that succeeded stays in place, and running install again "
     "is harmless",
     "lexsieve: install failed"},
    {"the name inside a line stays", "usage: lexsieve update-list FILE",
     "lexsieve: usage: lexsieve update-list FILE"},
    {"an empty line", "", "lexsieve: "},
};

// The rows fix three rules. The name goes in front unless the line starts with it already. A
// closing "nothing changed" is reworded by the verb, to the list for update-list and to the store
// for update-hashes, but stays when more text follows it. Advice after a semicolon is cut where
// the package does that work itself.
TEST(ActionLog, ShowsTheProgramsLinesOnceNamedAndWithoutItsAdvice) {
  for (const LineCase &row : kLines) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ProgramLogLine(row.written), row.logged);
  }
}

// The reason a failed step gives in the installer's error record: the step's error line before
// the program's closing complaint, and never an ok line, a result or a warning.
TEST(ActionLog, TellsTheProgramsComplaintsByRank) {
  const struct {
    const char *written;
    int rank;
  } rows[] = {
      {"error: Error installing notification entry (234): the package list would be longer", 2},
      {"lexsieve: install failed; a step that succeeded stays in place", 1},
      {"lexsieve: update-list: C:\\x: cannot open: error 2: File not found; nothing changed", 1},
      {"lexsieve: update-hashes: warning: cannot remove C:\\a.1-0.new", 0},
      {"ok: event source Verbwarden registered under the Security log (code 0)", 0},
      {"installed: restart the machine", 0},
      {"replaced C:\\windows\\system32\\allwords: 2 lines", 0},
      {"", 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.written);
    EXPECT_EQ(ComplaintRank(row.written), row.rank);
  }
  EXPECT_EQ(StepFailed("install", true, 1, "error: Error installing notification entry (234)"),
            "Lexsieve package: lexsieve install failed, exit status 1 (error: Error installing "
            "notification entry (234)): the installation stops, and the package puts back "
            "everything it changed (the rollback's lines follow)");
  EXPECT_EQ(StepTimedOut("uninstall", 90),
            "Lexsieve package: lexsieve uninstall did not end within 1 minute 30 seconds "
            "(STEPTIMEOUT=90), so the package ended it: the removal stops, and the package puts "
            "back everything it changed (the rollback's lines follow)");
}

TEST(ActionLog, AFailedStepSaysTheWholeTransactionIsRolledBack) {
  const struct {
    const char *verb;
    bool ran;
    unsigned long status;
    const char *expected;
  } rows[] = {
      {"update-list", true, 1,
       "Lexsieve package: lexsieve update-list failed, exit status 1: the installation stops, and "
       "the package puts back everything it changed (the rollback's lines follow)"},
      {"uninstall", true, 1,
       "Lexsieve package: lexsieve uninstall failed, exit status 1: the removal stops, and the "
       "package puts back everything it changed (the rollback's lines follow)"},
      {"install", false, 0,
       "Lexsieve package: lexsieve install failed: the installation stops, and the package puts "
       "back everything it changed (the rollback's lines follow)"},
      {"update-hashes", true, 1,
       "Lexsieve package: lexsieve update-hashes failed, exit status 1: the installation stops, "
       "and the package puts back everything it changed (the rollback's lines follow)"},
      {"uninstall-hashes", true, 2,
       "Lexsieve package: lexsieve uninstall-hashes failed, exit status 2: the removal stops, and "
       "the package puts back everything it changed (the rollback's lines follow)"},
      {"update-hashes --audit", true, 1,
       "Lexsieve package: lexsieve update-hashes --audit failed, exit status 1: the installation "
       "stops, and the package puts back everything it changed (the rollback's lines follow)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.verb);
    EXPECT_EQ(StepFailed(row.verb, row.ran, row.status), row.expected);
  }
}

// A record with everything present, holding the bytes most likely to be damaged on the way through
// text: NULs, high bytes and all 256 values. Both record tests start from it.
MachineRecord SampleRecord() {
  MachineRecord record;
  // The bytes are raw UTF-16, here "sc" and a terminator, so the length is given: built from the
  // literal alone, the string would stop at the first NUL and hold just "s".
  record.packages = {true, REG_MULTI_SZ, std::string("s\0c\0\0\0", 6)};
  record.source = true;
  record.message_file = {true, REG_EXPAND_SZ, std::string("%\0S\0\0\0", 6)};
  record.types_supported = {true, REG_DWORD, std::string("\x01\x00\x00\x00", 4)};
  record.module_path = L"C:\\windows\\system32\\Lexsieve.dll";
  record.module = true;
  // Where char is signed, the values from 128 up are negative, so an encoder that widens them with
  // their sign would write more than two digits for 255 instead of "ff".
  for (int i = 0; i < 256; ++i) record.module_bytes += char(i);
  record.hashes_source = true;
  record.hashes_message_file = {true, REG_EXPAND_SZ, std::string("H\0\0\0", 4)};
  record.hashes_types_supported = {true, REG_DWORD, std::string("\x01\x00\x00\x00", 4)};
  record.hashes_module_path = L"C:\\windows\\system32\\LexsieveHashes.dll";
  record.hashes_module = true;
  record.hashes_module_bytes = std::string("MZ\0\xff", 4);
  record.store_path = L"C:\\windows\\system32\\allhashes";
  // For the store the record has a path and this flag but no bytes, unlike the two modules, whose
  // contents it carries.
  record.store = true;
  return record;
}

// Compares field by field so that a failure points at the one that differs. A field added to
// MachineRecord has to be added here too, or neither test would notice its loss.
void ExpectSameRecord(const MachineRecord &got, const MachineRecord &expected) {
  EXPECT_EQ(got.packages, expected.packages);
  EXPECT_EQ(got.source, expected.source);
  EXPECT_EQ(got.message_file, expected.message_file);
  EXPECT_EQ(got.types_supported, expected.types_supported);
  EXPECT_EQ(got.module_path, expected.module_path);
  EXPECT_EQ(got.module, expected.module);
  EXPECT_EQ(got.module_bytes, expected.module_bytes);
  EXPECT_EQ(got.hashes_source, expected.hashes_source);
  EXPECT_EQ(got.hashes_message_file, expected.hashes_message_file);
  EXPECT_EQ(got.hashes_types_supported, expected.hashes_types_supported);
  EXPECT_EQ(got.hashes_module_path, expected.hashes_module_path);
  EXPECT_EQ(got.hashes_module, expected.hashes_module);
  EXPECT_EQ(got.hashes_module_bytes, expected.hashes_module_bytes);
  EXPECT_EQ(got.store_path, expected.store_path);
  EXPECT_EQ(got.store, expected.store);
}

TEST(MachineRecordText, CarriesWhatWasFoundExactly) {
  // The three paths are filled in even with nothing installed, because the decoder refuses a
  // record in which one of them is empty.
  MachineRecord nothing;
  nothing.module_path = L"C:\\windows\\system32\\Lexsieve.dll";
  nothing.hashes_module_path = L"C:\\windows\\system32\\LexsieveHashes.dll";
  nothing.store_path = L"C:\\windows\\system32\\allhashes";
  MachineRecord only_hashes = nothing;  // the second package alone, registered by hand
  only_hashes.packages = {true, REG_MULTI_SZ, std::string("L\0\0\0", 4)};
  only_hashes.hashes_source = true;
  only_hashes.hashes_module = true;
  only_hashes.hashes_module_bytes = "MZ";
  only_hashes.store = true;
  MachineRecord empty_values = SampleRecord();
  // Only the bytes go; the value still counts as present, and the decoded record must keep it
  // apart from a value that was never there.
  empty_values.packages.bytes.clear();
  empty_values.module_bytes.clear();  // an empty file is a file
  empty_values.hashes_module_bytes.clear();
  const struct {
    const char *name;
    MachineRecord record;
  } rows[] = {
      {"everything present, every byte value in the module", SampleRecord()},
      {"nothing there", nothing},
      {"only the breached-password package", only_hashes},
      {"empty values and an empty module", empty_values},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MachineRecord decoded;
    // Seeded the other way: the decoder must set them.
    decoded.source = !row.record.source;
    decoded.hashes_source = !row.record.hashes_source;
    decoded.store = !row.record.store;
    // An ASSERT, as a refused record leaves the seeded flags in place and comparing them would
    // only add noise.
    ASSERT_TRUE(DecodeRecord(EncodeRecord(row.record), &decoded));
    ExpectSameRecord(decoded, row.record);
  }
}

// A record of the current version from its Lexsieve part and its LexsieveHashes part.
std::wstring Record(const std::wstring &lexsieve, const std::wstring &hashes) {
  // The version, six fields and seven more make fourteen, joined by thirteen bars; a row that
  // replaces one part keeps that count, so the altered field alone is at fault.
  return L"lexsieve-record-2|" + lexsieve + L"|" + hashes;
}
// In order: the packages value, the source flag, the message file, the supported types, the
// module's path and the module's bytes. A "-" stands for something that was not found.
const wchar_t kLexsievePart[] = L"-|0|-|-|C:\\m.dll|-";
// In order: the source flag, the message file, the supported types, the module's path and bytes,
// the store's path and the store's flag. The flags take 0 or 1, so "-" is wrong in the last place.
const wchar_t kHashesPart[] = L"0|-|-|C:\\h.dll|-|C:\\allhashes|0";

// A record the rollback cannot trust is refused whole, and leaves the one given untouched.
TEST(MachineRecordText, RefusesAnythingElse) {
  // The rows that cut or extend a text work on this complete record, the others on the short parts
  // above. The number 4294967296 is two to the 32nd, one more than a registry type can hold; cut
  // to 32 bits it would pass as 0.
  const std::wstring good = EncodeRecord(SampleRecord());
  const struct {
    const char *name;
    std::wstring text;
  } rows[] = {
      {"empty", L""},
      {"another version", L"lexsieve-record-1" + good.substr(good.find(L'|'))},
      {"a field missing", good.substr(0, good.rfind(L'|'))},
      {"a field too many", good + L"|-"},
      {"an odd count of hex digits", good + L"0"},
      {"a digit that is not hex", good.substr(0, good.size() - 1) + L"g"},
      {"upper-case hex, which the writer never writes",
       good.substr(0, good.size() - 2) + L"FF"},
      {"a type that is not a number", Record(L"x:00|1|-|-|C:\\m.dll|-", kHashesPart)},
      {"a type beyond 32 bits", Record(L"4294967296:00|1|-|-|C:\\m.dll|-", kHashesPart)},
      {"a source flag other than 0 or 1", Record(L"-|2|-|-|C:\\m.dll|-", kHashesPart)},
      {"no module path", Record(L"-|0|-|-||-", kHashesPart)},
      {"the second source's flag other than 0 or 1",
       Record(kLexsievePart, L"2|-|-|C:\\h.dll|-|C:\\allhashes|0")},
      {"no second module's path", Record(kLexsievePart, L"0|-|-||-|C:\\allhashes|0")},
      {"no store path", Record(kLexsievePart, L"0|-|-|C:\\h.dll|-||0")},
      {"a store flag other than 0 or 1",
       Record(kLexsievePart, L"0|-|-|C:\\h.dll|-|C:\\allhashes|-")},
  };
  MachineRecord decoded;
  // Without this check the rows built from the two parts could all be refused for a mistake in the
  // parts, and the test would pass without trying the altered fields.
  ASSERT_TRUE(DecodeRecord(Record(kLexsievePart, kHashesPart), &decoded));  // the rows' base
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Filled with the sample, not left at its defaults, so that a decoder that clears or partly
    // fills its output before refusing is caught.
    MachineRecord untouched = SampleRecord();
    EXPECT_FALSE(DecodeRecord(row.text, &untouched));
    ExpectSameRecord(untouched, SampleRecord());
  }
}

}  // namespace
