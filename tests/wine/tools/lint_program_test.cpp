// lexsieve-lint.exe run as an administrator runs it on a word list.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/support/program_run.h"

namespace {

std::string Lint(const std::string &arguments) {
  return std::string("\"") + LEXSIEVE_LINT_PROGRAM + "\" " + arguments;
}

struct LintCase {
  const char *name;
  const char *file;
  std::string list;
  DWORD exit_code;
  const char *line;  // a line the report must hold, NAME standing for the list's path
};

const LintCase kCases[] = {
    {"clean list", "clean.txt", "winter\nsummer\n", 0, "NAME: note: 2 lines, 14 bytes, LF line ends"},
    {"CR LF list", "notepad.txt", "winter\r\nsummer\r\n", 1,
     "NAME: warning: CR LF line ends: the module ends a line at each CR and at each LF, so each "
     "CR LF holds an empty line and the empty password is refused"},
    {"duplicate", "twice.txt", "winter\nsummer\nwinter\n", 1,
     "NAME:3: warning: duplicate of line 1"},
    {"empty list", "empty.txt", "", 1,
     "NAME: warning: the list is empty: the module writes event 2 (\"Dictionary file is empty\") "
     "and accepts every password"},
};

std::string Named(const char *line, const std::string &path) {
  std::string text = line;
  text.replace(text.find("NAME"), 4, path);
  return text + "\n";
}

TEST(LintProgram, ReportsAndExitsByWhatItFound) {
  for (const LintCase &row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string path = WriteScratchFile(row.file, row.list);
    const ProgramRun run = RunProgram(Lint("\"" + path + "\""), "");
    ASSERT_TRUE(run.started) << LEXSIEVE_LINT_PROGRAM;
    EXPECT_EQ(run.exit_code, row.exit_code) << "exit status; output:\n" << run.out;
    EXPECT_NE(run.out.find(Named(row.line, path)), std::string::npos)
        << "got:\n" << run.out << "expected a line:\n" << Named(row.line, path);
    DeleteFileA(path.c_str());
  }
}

TEST(LintProgram, AMissingListIsExitStatusTwo) {
  const ProgramRun run = RunProgram(Lint("C:\\no\\such\\allwords"), "");
  EXPECT_EQ(run.exit_code, 2u) << run.out;
  EXPECT_NE(run.out.find("C:\\no\\such\\allwords: error: cannot open"), std::string::npos)
      << "got: " << run.out;
}

TEST(LintProgram, FixWritesTheNormalisedCopy) {
  const std::string path = WriteScratchFile("fix-me.txt", "\xEF\xBB\xBFone\r\ntwo\r\none\r\ncaf\xC3\xA9\r\n");
  const std::string copy = path + ".fixed";
  const ProgramRun run = RunProgram(Lint("--fix \"" + copy + "\" \"" + path + "\""), "");
  EXPECT_EQ(run.exit_code, 1u) << "warnings about the list itself; output:\n" << run.out;
  EXPECT_EQ(ReadWholeFile(copy), "one\ntwo\ncaf\xE9\n") << "the copy";
  EXPECT_EQ(ReadWholeFile(path), "\xEF\xBB\xBFone\r\ntwo\r\none\r\ncaf\xC3\xA9\r\n")
      << "the list itself was changed";
  DeleteFileA(path.c_str());
  DeleteFileA(copy.c_str());
}

}  // namespace
