/*
 * Feeds hand-made checks to the status report and compares the forms that come out: exit status,
 * screened state, verdict, text lines and JSON object. Made and Untold build the checks, so no
 * registry, word list or LSA is touched. ReadBack parses the JSON again, and the tests judge the
 * values a reader would get rather than the layout. Smaller tests cover the softening of errors
 * while the module is loaded, the form of timestamps and the conversion that texts pass through on
 * their way into the JSON.
 */
#include "tools/lexsieve/status/status_report.h"

#include <gtest/gtest.h>

#include "tools/common/tests/json_reader.h"

namespace {

// The key serves as title too and comes back in the message: Made("c", Outcome::kOk) has the title
// "c" and the message "found c", so a failing comparison shows which check a text belongs to.
Check Made(const char *key, Outcome outcome, bool at_next_start = false) {
  Check check = MakeCheck(key, key, outcome, std::string("found ") + key);
  check.at_next_start = at_next_start;
  return check;
}

// A check that could not tell whether the LSA has the module.
Check Untold(Outcome outcome = Outcome::kWarning) {
  Check check = Made("lsa_loaded", outcome);
  // The verdict quotes this text whole after "but", the advice behind the semicolon included, so
  // the expected verdicts below end with the same words.
  check.untold = "whether the LSA has it could not be told; to tell, ask it";
  return check;
}

const StatusRun kRun = {"DC01", "x64", "1.0.0.1", "2026-12-24T23:07:16Z"};

// The conversion that changes nothing, enough for texts in plain ASCII, which are valid UTF-8 as
// they stand.
std::string Same(const std::string &text) { return text; }

// A text that does not parse fails the test but does not stop it; the caller goes on with whatever
// ReadJson left in the value, so a result of Find needs an assertion before it is followed if the
// member may be missing.
JsonValue ReadBack(const std::string &text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(ReadJson(text, &value, &error)) << error << "\n" << text;
  return value;
}

// An error decides first: beside one, an untold LSA is counted as a plain warning ("1 error, 1
// warning", status 2). Without an error, an untold check makes the answer kCannotTell and is left
// out of the count, so Untold between two warnings reads "2 warnings need attention", not 3, and
// the status stays 1.
TEST(StatusReport, ExitStatusAndVerdictFollowTheWorstCheck) {
  struct Row {
    const char *name;
    std::vector<Check> checks;
    int exit_status;
    Screened screened;
    const char *verdict;
  };
  const Row rows[] = {
      {"all ok", {Made("c", Outcome::kOk), Made("c", Outcome::kOk)}, 0, Screened::kYes,
       "passwords are screened by Lexsieve"},
      {"one warning", {Made("c", Outcome::kOk), Made("c", Outcome::kWarning)}, 1, Screened::kYes,
       "passwords are screened by Lexsieve, but 1 warning needs attention"},
      {"two warnings", {Made("c", Outcome::kWarning), Made("c", Outcome::kWarning)}, 1,
       Screened::kYes, "passwords are screened by Lexsieve, but 2 warnings need attention"},
      {"an error among warnings",
       {Made("c", Outcome::kWarning), Made("c", Outcome::kError), Made("c", Outcome::kOk)}, 2,
       Screened::kNo, "passwords are NOT screened by Lexsieve now: 1 error, 1 warning"},
      {"errors only", {Made("c", Outcome::kError), Made("c", Outcome::kError)}, 2, Screened::kNo,
       "passwords are NOT screened by Lexsieve now: 2 errors"},
      {"the LSA untold, all else ok", {Made("c", Outcome::kOk), Untold()}, 1,
       Screened::kCannotTell,
       "cannot tell whether passwords are screened by Lexsieve: everything else is in place, but "
       "whether the LSA has it could not be told; to tell, ask it"},
      {"the LSA untold beside two warnings",
       {Made("c", Outcome::kWarning), Untold(), Made("c", Outcome::kWarning)}, 1,
       Screened::kCannotTell,
       "cannot tell whether passwords are screened by Lexsieve: nothing else keeps them from it "
       "(2 warnings need attention), but whether the LSA has it could not be told; to tell, ask "
       "it"},
      {"the LSA untold beside an error", {Untold(), Made("c", Outcome::kError)}, 2, Screened::kNo,
       "passwords are NOT screened by Lexsieve now: 1 error, 1 warning"},
      // What an ok check says it could not tell is not believed over its outcome.
      {"untold on an ok check", {Untold(Outcome::kOk)}, 0, Screened::kYes,
       "passwords are screened by Lexsieve"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusExitStatus(row.checks), row.exit_status);
    EXPECT_EQ(ScreenedOf(row.checks), row.screened);
    EXPECT_EQ(VerdictText(row.checks), row.verdict);
    EXPECT_EQ(FormatStatusLines(row.checks).back(), std::string("verdict: ") + row.verdict);
    std::vector<Check> keyed = row.checks;  // the JSON object holds each key once
    // Two checks made as "c" become "c0" and "c1". Just the copy is renamed, as the exit status,
    // verdict and lines do not need distinct keys.
    for (size_t i = 0; i < keyed.size(); ++i) keyed[i].key += std::to_string(i);
    const JsonValue json = ReadBack(FormatStatusJson(kRun, keyed, Same));
    ASSERT_NE(json.Find("screened"), nullptr);
    const JsonValue &screened = *json.Find("screened");
    switch (row.screened) {
      case Screened::kYes:
        EXPECT_EQ(screened.kind, JsonValue::Kind::kBool);
        EXPECT_TRUE(screened.boolean);
        break;
      case Screened::kNo:
        EXPECT_EQ(screened.kind, JsonValue::Kind::kBool);
        EXPECT_FALSE(screened.boolean);
        break;
      // The third state is written as null, so that a reader who tests for false does not take
      // "cannot tell" for "not screened".
      case Screened::kCannotTell: EXPECT_EQ(screened.kind, JsonValue::Kind::kNull); break;
    }
    EXPECT_EQ(json.Find("exit_status")->number, uint64_t(row.exit_status));
  }
}

// A loaded module keeps working until the restart, so an error that takes effect at the next start
// is lowered to a warning and its message says how long screening lasts. Both conditions count:
// word_list is an error but acts now, and lsa_protection waits for the restart but was a warning
// already, so neither changes.
TEST(StatusReport, ALoadedModuleTurnsNextStartErrorsIntoWarnings) {
  std::vector<Check> checks = {Made("package_list", Outcome::kError, true),
                               Made("word_list", Outcome::kError, false),
                               Made("lsa_protection", Outcome::kWarning, true)};
  AllowForLoadedModule(&checks);
  EXPECT_EQ(checks[0].outcome, Outcome::kWarning);
  EXPECT_NE(checks[0].message.find("screened until the next restart"), std::string::npos);
  EXPECT_EQ(checks[1].outcome, Outcome::kError) << "the list is read at every call";
  EXPECT_EQ(checks[2].message, "found lsa_protection") << "a warning stays as it was";
}

TEST(StatusReport, JsonHoldsWhatTheLinesSay) {
  std::vector<Check> checks = {Made("module", Outcome::kOk), Made("word_list", Outcome::kWarning)};
  // Backslashes and quotes must be escaped in JSON; the comparison with the text lines further
  // down shows that they come back unchanged.
  checks[0].message = "C:\\Windows\\system32\\Lexsieve.dll \"x\"";
  AddText(&checks[0], "sha256", std::string(64, 'a'));
  // 2^32, one more than 32 bits hold: a count narrowed on its way would come back as 0.
  AddNumber(&checks[1], "lines", 4294967296ull);
  AddTexts(&checks[0], "packages", {"scecli", "rassfm", "Lexsieve"});
  // A list without items must still appear as an empty array, not vanish or turn into null.
  AddTexts(&checks[0], "none", {});
  AddCounts(&checks[1], "line_ends", {{"lf", 6}, {"cr_lf", 3}, {"cr", 0}});
  const std::string text = FormatStatusJson(kRun, checks, Same);
  EXPECT_EQ(text.back(), '\n');
  const JsonValue value = ReadBack(text);
  const char *const kKeys[] = {"format", "computer", "program", "program_version", "checked_at",
                               "checks", "screened", "verdict", "exit_status"};
  // Asserted, not expected, because the loop below indexes kKeys by the members found; it also
  // pins the order of the keys.
  ASSERT_EQ(value.members.size(), sizeof kKeys / sizeof kKeys[0]) << text;
  for (size_t i = 0; i < value.members.size(); ++i) EXPECT_EQ(value.members[i].first, kKeys[i]);
  EXPECT_EQ(value.Find("format")->number, 2u);
  EXPECT_EQ(value.Find("computer")->text, "DC01");
  EXPECT_EQ(value.Find("program")->text, "x64");
  EXPECT_EQ(value.Find("program_version")->text, "1.0.0.1");
  EXPECT_EQ(value.Find("checked_at")->text, "2026-12-24T23:07:16Z");
  EXPECT_EQ(value.Find("exit_status")->number, 1u);
  EXPECT_EQ(value.Find("verdict")->text, VerdictText(checks));
  const JsonValue *found = value.Find("checks");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->members.size(), checks.size());
  const std::vector<std::string> lines = FormatStatusLines(checks);
  for (size_t i = 0; i < checks.size(); ++i) {
    const JsonValue &check = found->members[i].second;
    EXPECT_EQ(found->members[i].first, checks[i].key);
    // The JSON has its outcome and message put together again with the title, as "outcome: title:
    // message", and must equal the text line. The lines hold the verdict as one more entry at the
    // end, which the loop does not reach.
    EXPECT_EQ(check.Find("outcome")->text + ": " + checks[i].title + ": " +
                  check.Find("message")->text,
              lines[i]);
  }
  EXPECT_EQ(found->Find("module")->Find("sha256")->text, std::string(64, 'a'));
  EXPECT_EQ(found->Find("word_list")->Find("lines")->number, 4294967296ull);
  const JsonValue *packages = found->Find("module")->Find("packages");
  ASSERT_EQ(packages->kind, JsonValue::Kind::kArray);
  ASSERT_EQ(packages->items.size(), 3u);
  EXPECT_EQ(packages->items[2].text, "Lexsieve");
  EXPECT_EQ(found->Find("module")->Find("none")->kind, JsonValue::Kind::kArray);
  EXPECT_TRUE(found->Find("module")->Find("none")->items.empty());
  const JsonValue *ends = found->Find("word_list")->Find("line_ends");
  ASSERT_EQ(ends->kind, JsonValue::Kind::kObject);
  ASSERT_EQ(ends->members.size(), 3u);
  EXPECT_EQ(ends->Find("lf")->number, 6u);
  EXPECT_EQ(ends->Find("cr_lf")->number, 3u);
  EXPECT_EQ(ends->Find("cr")->number, 0u);
}

TEST(StatusReport, JsonSaysWhenTheProgramHasNoVersion) {
  StatusRun run = kRun;
  run.program_version = "";
  const JsonValue value = ReadBack(FormatStatusJson(run, {Made("module", Outcome::kOk)}, Same));
  // The key stays in the object when there is no version; the assertion also keeps the next line
  // from following a null pointer.
  ASSERT_NE(value.Find("program_version"), nullptr);
  EXPECT_EQ(value.Find("program_version")->kind, JsonValue::Kind::kNull);
}

TEST(StatusReport, TimesAreIso8601InUtc) {
  EXPECT_EQ(Iso8601Utc(2026, 12, 24, 23, 7, 16), "2026-12-24T23:07:16Z");
  // The first moment a Windows FILETIME can express; it also shows that each field is padded with
  // zeros to its full width.
  EXPECT_EQ(Iso8601Utc(1601, 1, 1, 0, 0, 0), "1601-01-01T00:00:00Z");
}

TEST(StatusReport, JsonTextsGoThroughTheConversion) {
  std::vector<Check> checks = {Made("module", Outcome::kOk)};
  // E9 is e-acute in the Windows Western code page and not valid UTF-8 by itself. The converter
  // below turns it into C3 A9, and the test looks for that both in a field of the run and in a
  // check's message.
  checks[0].message = "caf\xE9";
  StatusRun run = kRun;
  run.computer = "PC\xE9";
  const std::string text = FormatStatusJson(run, checks, [](const std::string &s) {
    std::string out;
    for (char c : s) out += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
    return out;
  });
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ReadJson(text, &value, &error)) << error;
  EXPECT_EQ(value.Find("computer")->text, "PC\xC3\xA9");
  EXPECT_EQ(value.Find("checks")->Find("module")->Find("message")->text, "caf\xC3\xA9");
}

}  // namespace
