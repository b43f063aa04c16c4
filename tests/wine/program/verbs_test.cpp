// lexsieve.exe's command line: the verbs it knows, what it says about those it does not, and the
// status it gives for each.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"

namespace {

struct UsageCase {
  const char *name;
  const char *arguments;
  DWORD status;
  const char *in_error;  // a part of what standard error says
};

const UsageCase kUsageErrors[] = {
    {"no verb", "", 2, "no verb given"},
    {"unknown verb", "frobnicate", 2, "unknown verb frobnicate"},
    {"a verb in other letters", "INSTALL", 2, "unknown verb INSTALL"},
    {"an option for a verb", "--install", 2, "unknown verb --install"},
    {"install with an argument", "install now", 2, "install takes no arguments"},
    {"uninstall with an option", "uninstall --force", 2, "uninstall takes no arguments"},
    {"update-list without a file", "update-list", 2, "usage: lexsieve update-list FILE"},
    {"update-list with two files", "update-list a b", 2, "usage: lexsieve update-list FILE"},
    {"update-list with an option", "update-list --now", 2, "usage: lexsieve update-list FILE"},
    {"help with an argument", "help install", 2, "help takes no arguments"},
};

TEST(ProgramVerbs, AnUnusableCommandLineIsNamedAndDoesNothing) {
  for (const UsageCase &row : kUsageErrors) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve(row.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, row.status);
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << "standard error: " << run.err;
    EXPECT_EQ(run.out, "") << "nothing is done, so nothing is reported";
  }
}

TEST(ProgramVerbs, HelpListsEveryVerbWithItsExitStatuses) {
  for (const char *asked : {"help", "--help", "/?"}) {
    SCOPED_TRACE(asked);
    const ProgramRun run = RunLexsieve(asked);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.err, "");
    for (const char *verb : {"status", "install", "uninstall", "update-list FILE", "try", "lint",
                             "help"}) {
      EXPECT_NE(run.out.find("\n  " + std::string(verb) + " "), std::string::npos)
          << verb << " is not listed in:\n" << run.out;
    }
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
  }
  // Without a verb the same text goes to standard error, after the complaint.
  EXPECT_NE(RunLexsieve("").err.find("Exit status:"), std::string::npos);
}

}  // namespace
