#include "tools/lexsieve/status/status_report.h"

#include <gtest/gtest.h>

#include "tools/lexsieve/status/tests/json_reader.h"

namespace {

Check Made(const char *key, Outcome outcome, bool at_next_start = false) {
  Check check = MakeCheck(key, key, outcome, std::string("found ") + key);
  check.at_next_start = at_next_start;
  return check;
}

TEST(StatusReport, ExitStatusAndVerdictFollowTheWorstCheck) {
  struct Row {
    const char *name;
    std::vector<Outcome> outcomes;
    int exit_status;
    const char *verdict;
  };
  const Row rows[] = {
      {"all ok", {Outcome::kOk, Outcome::kOk}, 0, "passwords are screened by Lexsieve"},
      {"one warning", {Outcome::kOk, Outcome::kWarning}, 1,
       "passwords are screened by Lexsieve, but 1 warning needs attention"},
      {"two warnings", {Outcome::kWarning, Outcome::kWarning}, 1,
       "passwords are screened by Lexsieve, but 2 warnings need attention"},
      {"an error among warnings", {Outcome::kWarning, Outcome::kError, Outcome::kOk}, 2,
       "passwords are NOT screened by Lexsieve now: 1 error, 1 warning"},
      {"errors only", {Outcome::kError, Outcome::kError}, 2,
       "passwords are NOT screened by Lexsieve now: 2 errors"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Check> checks;
    for (Outcome outcome : row.outcomes) checks.push_back(Made("c", outcome));
    EXPECT_EQ(StatusExitStatus(checks), row.exit_status);
    EXPECT_EQ(VerdictText(checks), row.verdict);
    EXPECT_EQ(FormatStatusLines(checks).back(), std::string("verdict: ") + row.verdict);
  }
}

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
  checks[0].message = "C:\\Windows\\system32\\Lexsieve.dll \"x\"";
  AddText(&checks[0], "sha256", std::string(64, 'a'));
  AddNumber(&checks[1], "lines", 4294967296ull);
  const std::string text = FormatStatusJson("DC01", "x64", checks, [](const std::string &s) {
    return s;
  });
  EXPECT_EQ(text.back(), '\n');
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ReadJson(text, &value, &error)) << error << "\n" << text;
  EXPECT_EQ(value.Find("format")->number, 1u);
  EXPECT_EQ(value.Find("computer")->text, "DC01");
  EXPECT_EQ(value.Find("program")->text, "x64");
  EXPECT_EQ(value.Find("exit_status")->number, 1u);
  EXPECT_EQ(value.Find("verdict")->text, VerdictText(checks));
  const JsonValue *found = value.Find("checks");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->members.size(), checks.size());
  const std::vector<std::string> lines = FormatStatusLines(checks);
  for (size_t i = 0; i < checks.size(); ++i) {
    const JsonValue &check = found->members[i].second;
    EXPECT_EQ(found->members[i].first, checks[i].key);
    EXPECT_EQ(check.Find("outcome")->text + ": " + checks[i].title + ": " +
                  check.Find("message")->text,
              lines[i]);
  }
  EXPECT_EQ(found->Find("module")->Find("sha256")->text, std::string(64, 'a'));
  EXPECT_EQ(found->Find("word_list")->Find("lines")->number, 4294967296ull);
}

TEST(StatusReport, JsonTextsGoThroughTheConversion) {
  std::vector<Check> checks = {Made("module", Outcome::kOk)};
  checks[0].message = "caf\xE9";
  const std::string text = FormatStatusJson("PC\xE9", "x86", checks, [](const std::string &s) {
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
