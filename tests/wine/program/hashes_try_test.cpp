// lexsieve try with both of Lexsieve's modules in the system directory, run as its own process
// against the real Lexsieve.dll and LexsieveHashes.dll, word list and store: each verdict says
// which list refused the password, and an unusable store or a refused module is told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"

namespace {

const char kList[] = "winter\nsummer2024\n";

std::string ByList(int line) { return "line " + std::to_string(line) + " of " + WordListPath(); }
std::string ByStore() { return "breached: its NT hash is in " + HashStorePath(); }
// What the package logs for each refusal, shown after the verdict.
const char kRefusalEvent[] = "; information event 7 from LexsieveHashes";

// Both modules and both lists in place; the package taken out of the system directory again.
class TryBothModules : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallHashesModule());
    WriteWordList(kList);
    WriteStoreFile(StoreOf({L"winter", L"Password1", L"caf\u00e9"}));
  }
  void TearDown() override {
    RemoveHashesModule();
    DeleteStore();
    DeleteWordList();
  }
};

struct VerdictCase {
  const char *name;
  std::string input;
  std::string verdict;
};

TEST_F(TryBothModules, EachVerdictNamesTheListThatRefused) {
  const VerdictCase rows[] = {
      {"in both lists", "winter\n",
       "refused: " + ByList(1) + "; " + ByStore() + kRefusalEvent + "\n"},
      {"in the word list only", "summer2024\n", "refused: " + ByList(2) + "\n"},
      {"in the store only", "Password1\n", "refused: " + ByStore() + kRefusalEvent + "\n"},
      // The store holds the hash of the UTF-16 password, the word list its ANSI form.
      {"beyond ASCII, in the store only", "caf\xC3\xA9\n",
       "refused: " + ByStore() + kRefusalEvent + "\n"},
      {"in neither", "spring\n", "accepted\n"},
      {"letter case counts in both", "Winter\n", "accepted\n"},
  };
  for (const VerdictCase &row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve("try", row.input);
    EXPECT_EQ(run.out, row.verdict) << run.err;
    EXPECT_EQ(run.exit_code, row.verdict == "accepted\n" ? 0u : 1u) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(TryBothModules, AnUnusableStoreIsToldWithItsEvent) {
  DeleteStore();
  const ProgramRun run = RunLexsieve("try", "summer2024\nspring\n");
  const std::string event =
      "; error event 1 from LexsieveHashes: The breached-password store allhashes was not found "
      "in the system directory, or could not be opened. Passwords are accepted without this "
      "check until the store is in place. Place a store there with: lexsieve update-hashes "
      "STORE\n";
  EXPECT_EQ(run.out, "refused: " + ByList(2) + event + "accepted" + event) << run.err;
  EXPECT_EQ(run.exit_code, 2u);
  EXPECT_NE(run.err.find("lexsieve try: the breached-password store was unusable: "
                         "LexsieveHashes.dll accepts every password and writes an event for "
                         "each\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("the word list was unusable"), std::string::npos) << run.err;
}

// An audit-only store accepts what it holds and logs it: no trouble for the exit status.
TEST_F(TryBothModules, AnAuditOnlyStoreAcceptsAndLogs) {
  WriteStoreFile(StoreOf({L"winter", L"Password1"}, kStoreModeAudit));
  const ProgramRun run = RunLexsieve("try", "Password1\nspring\n");
  EXPECT_EQ(run.out, "accepted; breached (audit only: accepted): its NT hash is in " +
                        HashStorePath() + "; warning event 8 from LexsieveHashes\naccepted\n")
      << run.err;
  EXPECT_EQ(run.exit_code, 0u) << run.err;
  EXPECT_EQ(run.err, "");
}

// A module named on the command line is asked alone, whichever of the two it is.
TEST_F(TryBothModules, AModuleGivenIsAskedAlone) {
  struct GivenCase {
    const char *name;
    std::string module;
    std::string verdicts;  // for winter, then Password1
  };
  const GivenCase rows[] = {
      {"the breached-password module", HashesModulePath(),
       "refused: " + ByStore() + kRefusalEvent + "\nrefused: " + ByStore() + kRefusalEvent + "\n"},
      {"the word-list module", ModulePath(), "refused: " + ByList(1) + "\naccepted\n"},
  };
  for (const GivenCase &row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve("try \"" + row.module + "\"", "winter\nPassword1\n");
    EXPECT_EQ(run.out, row.verdicts) << run.err;
    EXPECT_EQ(run.exit_code, 1u) << run.err;
  }
}

// A breached-password module that cannot be used stops the dry run, as a refused Lexsieve.dll
// does: no password is screened with half the lists.
TEST_F(TryBothModules, ARefusedModuleScreensNothing) {
  struct RefusedCase {
    const char *name;
    std::string bytes;
    std::string problem;
  };
  const RefusedCase rows[] = {
      {"of the other processor", ReadWholeFile(LEXSIEVE_OTHER_HASHES_MODULE),
       "wrong architecture"},
      {"Lexsieve.dll under its name", ReadWholeFile(LEXSIEVE_BUILT_MODULE),
       "not a Lexsieve module of this name: its version block is Lexsieve.dll's, not "
       "LexsieveHashes.dll's"},
  };
  const std::string path = HashesModulePath();
  for (const RefusedCase &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(path, row.bytes));
    const ProgramRun run = RunLexsieve("try", "winter\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_NE(run.err.find("lexsieve try: " + path + ": " + row.problem), std::string::npos)
        << run.err;
  }
}

}  // namespace
