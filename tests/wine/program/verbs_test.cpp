// lexsieve.exe's command line: the verbs it knows, what it says about those it does not, and the
// status it gives for each.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/module_under_test.h"

namespace {

struct UsageCase {
  const char *name;
  const char *arguments;
  DWORD status;
  const char *in_error;  // a part of what standard error says
};

const char kUpdateUsage[] =
    "usage: lexsieve update-list FILE\n   or: lexsieve update-list --strict FILE\n";

const UsageCase kUsageErrors[] = {
    {"no verb", "", 2, "no verb given"},
    {"unknown verb", "frobnicate", 2, "unknown verb frobnicate"},
    {"a verb in other letters", "INSTALL", 2, "unknown verb INSTALL"},
    {"an option for a verb", "--install", 2, "unknown verb --install"},
    {"install with an argument", "install now", 2, "install takes no arguments"},
    {"uninstall with an option", "uninstall --force", 2, "uninstall takes no arguments"},
    {"install-hashes with an argument", "install-hashes C:\\allhashes", 2,
     "install-hashes takes no arguments"},
    {"uninstall-hashes with an option", "uninstall-hashes --force", 2,
     "uninstall-hashes takes no arguments"},
    {"update-list without a file", "update-list", 2, kUpdateUsage},
    {"update-list with two files", "update-list a b", 2, kUpdateUsage},
    {"update-list with an option", "update-list --now", 2, kUpdateUsage},
    {"update-list --strict without a file", "update-list --strict", 2, kUpdateUsage},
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
    for (const char *verb : {"status", "install", "uninstall", "install-hashes", "uninstall-hashes",
                             "update-list [--strict] FILE", "try", "lint", "build-hashes",
                             "update-hashes STORE", "help"}) {
      // Followed by its summary, or a usage too long for the column by a line end.
      const size_t at = run.out.find("\n  " + std::string(verb));
      const size_t after = at + 3 + strlen(verb);
      EXPECT_TRUE(at != std::string::npos && after < run.out.size() &&
                  (run.out[after] == ' ' || run.out[after] == '\n'))
          << verb << " is not listed in:\n" << run.out;
    }
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
  }
  // Without a verb the same text goes to standard error, after the complaint.
  EXPECT_NE(RunLexsieve("").err.find("Exit status:"), std::string::npos);
}

// The try verb, the dry run, on the rows that it once ran beside a program of its own: each
// line's verdict, the complaints and the status.
struct TryVerbCase {
  const char *name;
  std::string arguments;
  std::string input;
  std::string out;
  std::string err;
  DWORD status;
};

TEST(ProgramVerbs, TryPrintsTheVerdictsComplaintsAndStatus) {
  WriteWordList("letmein\nSummer2024\n");
  RemoveHashesModule();  // Lexsieve.dll alone, whatever another test left
  const std::string refused = "refused: line 1 of " + WordListPath() + "\n";
  const ProgramRun help = RunLexsieve("try --help");
  ASSERT_EQ(help.exit_code, 0u) << help.err;
  const TryVerbCase cases[] = {
      {"one refused", "", "letmein\nsomething else\n", refused + "accepted\n", "", 1},
      {"all accepted", "", "something else\n", "accepted\n", "", 0},
      {"a line that is not UTF-8", "", "\xff\xfe\nletmein\n", "not screened\n" + refused,
       "lexsieve try: line 1: not UTF-8; not screened\n", 2},
      // The complaint, then the usage that --help prints.
      {"two modules", "a.dll b.dll", "", "",
       "lexsieve try: takes one module path at most, and passwords only on standard input\n" +
           help.out,
       2},
      {"a module that is not there", "C:\\no\\such.dll", "x\n", "",
       "lexsieve try: C:\\no\\such.dll: not found\n", 2},
  };
  for (const TryVerbCase &row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve("try " + row.arguments, row.input);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, row.status) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
  DeleteWordList();
}

// The lint verb is the list check: on the same input it prints what lexsieve-lint prints, its
// name aside, and ends with the same status.
struct SameAsProgramCase {
  const char *name;
  const char *program;  // LEXSIEVE_LINT_PROGRAM
  const char *verb;
  std::string arguments;
  std::string input;
};

std::string WithName(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ProgramVerbs, LintBehavesAsItsOwnProgram) {
  using namespace std::string_literals;
  const std::string clean = WriteScratchFile("verbs-clean", "Summer2024\nletmein\n");
  const std::string noisy = WriteScratchFile("verbs-noisy", "a\r\nb \r\na\r\n");
  WriteWordList("letmein\nSummer2024\n");
  RemoveHashesModule();  // the same modules for both runs, whatever another test left
  const SameAsProgramCase cases[] = {
      {"lint, a clean list", LEXSIEVE_LINT_PROGRAM, "lint", clean, ""},
      {"lint, warnings", LEXSIEVE_LINT_PROGRAM, "lint", noisy, ""},
      {"lint, no list", LEXSIEVE_LINT_PROGRAM, "lint", clean + ".not-there", ""},
      {"lint, an unknown option", LEXSIEVE_LINT_PROGRAM, "lint", "--frob " + clean, ""},
  };
  for (const SameAsProgramCase &row : cases) {
    SCOPED_TRACE(row.name);
    const std::string own_name = "lexsieve-lint";
    const ProgramRun own =
        RunProgram("\""s + row.program + "\" " + row.arguments, row.input);
    const ProgramRun verb = RunLexsieve(std::string(row.verb) + " " + row.arguments, row.input);
    ASSERT_TRUE(own.started && verb.started);
    EXPECT_EQ(verb.exit_code, own.exit_code);
    EXPECT_EQ(verb.out, WithName(own.out, own_name, "lexsieve " + std::string(row.verb)));
    EXPECT_EQ(verb.err, WithName(own.err, own_name, "lexsieve " + std::string(row.verb)));
  }
  DeleteWordList();
}

}  // namespace
