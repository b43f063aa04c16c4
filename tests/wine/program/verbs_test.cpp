// lexsieve.exe's command line: the verbs it knows, what it says about those it does not, and the
// status it gives for each.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/usage_status.h"
#include "tools/lexsieve/verb_table.h"

namespace {

struct UsageCase {
  const char *name;
  const char *arguments;
  const char *in_error;  // a part of what standard error says
};

const char kUpdateUsage[] =
    "usage: lexsieve update-list FILE\n"
    "   or: lexsieve update-list [--fix] [--strict | --as-is] FILE\n";

// Every verb, and the program itself, end a command line they cannot take with one status.
const UsageCase kUsageErrors[] = {
    {"no verb", "", "no verb given"},
    {"unknown verb", "frobnicate", "unknown verb frobnicate"},
    {"an option of another verb", "status --strict", "--strict is not an option of status"},
    {"a / word no verb knows", "update-list /now C:\\list", kUpdateUsage},
    {"a / word lint does not know", "lint /frob C:\\list", "unknown option /frob"},
    {"an option for a verb", "--install", "unknown verb --install"},
    {"install with an argument", "install now", "install takes no arguments"},
    {"uninstall with an option", "uninstall --force", "uninstall takes no arguments"},
    {"install-hashes with an argument", "install-hashes C:\\allhashes",
     "install-hashes takes no arguments"},
    {"uninstall-hashes with an option", "uninstall-hashes --force",
     "uninstall-hashes takes no arguments"},
    {"update-list without a file", "update-list", kUpdateUsage},
    {"update-list with two files", "update-list a b", kUpdateUsage},
    {"update-list with an option", "update-list --now", kUpdateUsage},
    {"update-list --strict without a file", "update-list --strict", kUpdateUsage},
    {"status with a misspelt option", "status --jsn", "--jsn is not an option of status"},
    {"try with two modules", "try a.dll b.dll", "takes one module path at most"},
    {"try with an option", "try --all", "takes one module path at most"},
    {"lint with an unknown option", "lint --frob C:\\list", "unknown option --frob"},
    {"lint without a list", "lint", "usage: lexsieve lint"},
    {"build-hashes without inputs", "build-hashes C:\\store", "no input given"},
    {"update-hashes without a store", "update-hashes", "usage: lexsieve update-hashes STORE"},
    {"update-hashes --audit without a store", "update-hashes --audit",
     "or: lexsieve update-hashes --audit STORE"},
    {"update-hashes --audit twice", "update-hashes --audit --audit C:\\store",
     "usage: lexsieve update-hashes STORE"},
    {"version with an argument", "version now", "version takes no arguments"},
    {"help with what is no verb", "help instal", "help takes a verb's name or nothing, not instal"},
};

TEST(ProgramVerbs, AnUnusableCommandLineIsNamedAndDoesNothing) {
  for (const UsageCase &row : kUsageErrors) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve(row.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, DWORD(kUsageError));
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << "standard error: " << run.err;
    EXPECT_EQ(run.out, "") << "nothing is done, so nothing is reported";
  }
}

// Verbs and options in any letter case, as Windows commands take them, and /option wherever
// --option is taken: the same run as the spelling in the help. A / argument that is no word
// ("/lists/allwords" here) stays a path.
TEST(ProgramVerbs, VerbsAndOptionsAreTakenInAnyLetterCaseAndWithASlash) {
  const std::string list = WriteScratchFile("any-case-list", "letmein\nletmein\n");
  const std::string fixed = list + ".fixed";
  const RemovedAtEnd removed{list, fixed};
  struct SpellingCase {
    std::string usual;
    std::string other;
  };
  const SpellingCase rows[] = {
      {"help", "HELP"},
      {"status --help", "Status /HELP"},
      {"update-list --help", "UPDATE-LIST /?"},
      {"version", "Version"},
      {"version", "/VERSION"},
      {"lint " + list, "LINT " + list},
      {"lint --fix " + fixed + " " + list, "lint /Fix " + fixed + " " + list},
      {"lint --fix " + fixed + " " + list, "lint --FIX " + fixed + " " + list},
      {"try --help", "TRY -H"},
      {"update-list --strict " + list, "update-list /STRICT " + list},
      {"update-list --strict /lists/allwords", "update-list /strict /lists/allwords"},
  };
  for (const SpellingCase &row : rows) {
    SCOPED_TRACE(row.other);
    DeleteFileA(fixed.c_str());
    const ProgramRun usual = RunLexsieve(row.usual);
    DeleteFileA(fixed.c_str());
    const ProgramRun other = RunLexsieve(row.other);
    ASSERT_TRUE(other.started);
    EXPECT_NE(usual.exit_code, DWORD(kUsageError)) << usual.err;
    EXPECT_EQ(other.exit_code, usual.exit_code) << other.err;
    EXPECT_EQ(other.out, usual.out);
    EXPECT_EQ(other.err, usual.err);
  }
}

// A folder named where a file is expected is said to be one, not "Access denied".
TEST(ProgramVerbs, AFolderNamedForAFileIsSaidToBeOne) {
  char temporary[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temporary);
  const std::string folder = std::string(temporary) + "lists-folder";
  const RemovedAtEnd removed{folder};
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string list_before = ReadWholeFile(WordListPath());
  const std::string store_before = ReadWholeFile(HashStorePath());
  struct FolderCase {
    const char *verb;
    DWORD status;
    std::string err;  // what standard error starts with
  };
  const FolderCase rows[] = {
      {"update-list", 1, "lexsieve: update-list: " + folder + ": cannot open: a folder, not a file"},
      {"update-hashes", 1,
       "lexsieve: update-hashes: " + folder + ": cannot open: a folder, not a file"},
      {"lint", 2, folder + ": error: cannot open: a folder, not a file"},
  };
  for (const FolderCase &row : rows) {
    SCOPED_TRACE(row.verb);
    const ProgramRun run = RunLexsieve(std::string(row.verb) + " " + folder);
    EXPECT_EQ(run.exit_code, row.status) << run.err;
    EXPECT_EQ(run.err.substr(0, row.err.size()), row.err) << run.err;
    EXPECT_EQ(run.err.find("denied"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), list_before);
    EXPECT_EQ(ReadWholeFile(HashStorePath()), store_before);
  }
}

// A word that is no file and no module's path is most likely a password typed where the module
// goes: one sentence, never the word itself, and nothing screened.
TEST(ProgramVerbs, TryWithAWordSaysWherePasswordsGo) {
  const std::string kSentence =
      "lexsieve try reads the passwords from standard input, one a line; MODULE names a module "
      "file\n";
  for (const char *word : {"Summer2024", "hunter2", "correct-horse"}) {
    SCOPED_TRACE(word);
    const ProgramRun run = RunLexsieve(std::string("try ") + word, "letmein\n");
    EXPECT_EQ(run.exit_code, DWORD(kUsageError));
    EXPECT_EQ(run.err, kSentence);
    EXPECT_EQ(run.out, "") << "nothing screened";
  }
  // A path, or a name ending in .dll, is a module that is not there.
  for (const char *module : {"Lexsieve-old.dll", ".\\Summer2024", "C:\\no\\module"}) {
    SCOPED_TRACE(module);
    const ProgramRun run = RunLexsieve(std::string("try ") + module, "letmein\n");
    EXPECT_EQ(run.exit_code, 2u) << run.err;
    EXPECT_NE(run.err.find(": not found"), std::string::npos) << run.err;
  }
}

TEST(ProgramVerbs, HelpListsEveryVerbWithItsExitStatuses) {
  for (const char *asked : {"help", "--help", "/?"}) {
    SCOPED_TRACE(asked);
    const ProgramRun run = RunLexsieve(asked);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < kVerbCount; ++i) {
      const Verb &verb = kVerbs[i];
      EXPECT_TRUE(Built(verb)) << verb.name << ": lexsieve.exe has every verb";
      // Followed by its summary, or a usage too long for the column by a line end.
      const size_t at = run.out.find("\n  " + std::string(verb.usage));
      const size_t after = at + 3 + strlen(verb.usage);
      EXPECT_TRUE(at != std::string::npos && after < run.out.size() &&
                  (run.out[after] == ' ' || run.out[after] == '\n'))
          << verb.name << " is not listed in:\n" << run.out;
      EXPECT_NE(run.out.find(verb.summary), std::string::npos) << verb.name;
      if (verb.statuses != nullptr) {
        EXPECT_NE(run.out.find(verb.statuses), std::string::npos) << verb.name;
      }
    }
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
  }
  // Without a verb the same text goes to standard error, after the complaint.
  EXPECT_NE(RunLexsieve("").err.find("Exit status:"), std::string::npos);
}

// Stands for a list in the rows below; the test writes it.
const char kScratchList[] = "LIST";

// What a verb is given before the help flag, where it needs more than its name for the flag to
// be the only reason it does nothing: a help flag anywhere asks for help.
const char *HelpArguments(const std::string &verb) {
  if (verb == "status") return "--json";
  // With a list that would be put in place, or checked: it is not.
  if (verb == "update-list" || verb == "lint" || verb == "audit") return kScratchList;
  return "";
}

// The help's first line: the usage in the verb table.
std::string HelpUsage(const Verb &verb) {
  if (std::string(verb.name) == "help") return "usage: lexsieve VERB [ARGUMENTS]\n";
  return "usage: lexsieve " + std::string(verb.usage) + "\n";
}

// -h, --help and /? are one request in every verb: its own help, on standard output, status 0,
// and nothing done.
TEST(ProgramVerbs, EveryVerbTakesTheThreeHelpFlagsAlike) {
  const ProgramRun general = RunLexsieve("help");
  const std::string list = WriteScratchFile("help-list", "letmein\nSummer2024\n");
  const RemovedAtEnd removed{list};
  for (size_t i = 0; i < kVerbCount; ++i) {
    const Verb &verb = kVerbs[i];
    const char *before = HelpArguments(verb.name);
    std::string first_help;
    for (const char *flag : {"-h", "--help", "/?"}) {
      const std::string given = before == kScratchList ? list : before;
      const std::string arguments = std::string(verb.name) + " " + given + " " + flag;
      SCOPED_TRACE(arguments);
      const ProgramRun run = RunLexsieve(arguments, "letmein\n");
      ASSERT_TRUE(run.started);
      EXPECT_EQ(run.exit_code, 0u);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.rfind(HelpUsage(verb), 0), 0u) << run.out;
      EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
      // The verb's own help, not the list of verbs (but for help itself).
      EXPECT_EQ(run.out == general.out, std::string(verb.name) == "help") << run.out;
      // No verdict, no step, no list put in place: no line of the verbs' results.
      for (const char *done : {"accepted\n", "accepted;", "refused:", "refused (", "ok: ",
                               "replaced ", "verdict: ", "installed: ", "uninstalled: ",
                               "lexsieve.exe "}) {
        EXPECT_EQ(("\n" + run.out).find("\n" + std::string(done)), std::string::npos)
            << done << " in:\n" << run.out;
      }
      if (first_help.empty()) first_help = run.out;
      EXPECT_EQ(run.out, first_help) << "the three flags give the same help";
    }
  }
}

// version and --version: the program's version and that of each module in the system
// directory, from its version block as status reads it; the breached-password module only
// where it is there.
TEST(ProgramVerbs, VersionNamesTheProgramAndTheModulesItWouldRegister) {
  const std::string program =
      std::string("lexsieve.exe ") + LEXSIEVE_VERSION + " (" + kOwnMachine + ")\n";
  const std::string module = std::string("Lexsieve.dll ") + LEXSIEVE_VERSION + " (" +
                             kOwnMachine + "): " + ModulePath() + "\n";
  const std::string hashes = std::string("LexsieveHashes.dll ") + LEXSIEVE_VERSION + " (" +
                             kOwnMachine + "): " + SystemDirectory() + "\\LexsieveHashes.dll\n";
  struct VersionCase {
    const char *name;
    bool hashes_module;
    std::string out;
  };
  const VersionCase rows[] = {
      {"the word-list module alone", false, program + module},
      {"both modules", true, program + module + hashes},
  };
  for (const VersionCase &row : rows) {
    SCOPED_TRACE(row.name);
    if (row.hashes_module) {
      ASSERT_TRUE(InstallHashesModule());
    } else {
      RemoveHashesModule();
    }
    for (const char *asked : {"version", "--version"}) {
      SCOPED_TRACE(asked);
      const ProgramRun run = RunLexsieve(asked);
      ASSERT_TRUE(run.started);
      EXPECT_EQ(run.exit_code, 0u);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, row.out);
    }
  }
  RemoveHashesModule();
  const ProgramRun extra = RunLexsieve("version now");
  EXPECT_EQ(extra.exit_code, DWORD(kUsageError));
  EXPECT_EQ(extra.out, "");
  EXPECT_EQ(extra.err, "lexsieve: version takes no arguments (got now)\n");
}

// Text goes to a file or a pipe in UTF-8, whatever the code pages: an argument and a path in the
// ANSI code page (1252 here, where e-acute is 0xE9) come out as UTF-8, never as their ANSI byte.
// wine gives these programs no console when their output is a pipe, so the console's UTF-16
// (WriteConsoleW) is not observed here.
TEST(ProgramVerbs, WhatIsWrittenToAPipeIsUtf8) {
  const std::string ansi = "caf\xE9";
  const std::string utf8 = "caf\xC3\xA9";
  struct EncodingCase {
    const char *name;
    std::string arguments;
    std::string in_error;  // in UTF-8
  };
  const EncodingCase rows[] = {
      {"an unknown verb", ansi, "unknown verb " + utf8},
      {"an argument install does not take", "install " + ansi, "(got " + utf8 + ")"},
      {"an option status does not know", "status --" + ansi, "--" + utf8 + " is not an option"},
      {"version with an argument", "version " + ansi, "(got " + utf8 + ")"},
      {"a store that is not there", "update-hashes C:\\" + ansi + "\\allhashes",
       "update-hashes: C:\\" + utf8 + "\\allhashes: cannot open"},
      {"a list lint cannot open", "lint C:\\" + ansi + "\\allwords",
       "C:\\" + utf8 + "\\allwords: error: cannot open"},
      {"a list update-list cannot open", "update-list C:\\" + ansi + "\\allwords",
       "update-list: C:\\" + utf8 + "\\allwords: "},
  };
  for (const EncodingCase &row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve(row.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.exit_code, 0u);
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(ansi), std::string::npos) << "an ANSI byte in: " << run.err;
  }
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
       kUsageError},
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

// The lint verb, the list check, on the rows that it once ran beside a program of its own: the
// report, the complaint and the status.
struct LintVerbCase {
  const char *name;
  std::string arguments;
  std::string out;
  std::string err;  // what standard error starts with
  DWORD status;
};

TEST(ProgramVerbs, LintPrintsTheReportComplaintsAndStatus) {
  const std::string clean = WriteScratchFile("verbs-clean", "Summer2024\nletmein\n");
  const std::string noisy = WriteScratchFile("verbs-noisy", "a\r\nb \r\na\r\n");
  const RemovedAtEnd removed{noisy, clean};
  const ProgramRun help = RunLexsieve("lint --help");
  ASSERT_EQ(help.exit_code, 0u) << help.err;
  const LintVerbCase cases[] = {
      {"a clean list", clean, clean + ": note: 2 lines, 19 bytes, LF line ends\n", "", 0},
      {"warnings", noisy,
       noisy + ": note: 3 lines, 10 bytes, CR LF line ends\n" + noisy +
           ": warning: CR LF line ends: the module ends a line at each CR and at each LF, so "
           "each CR LF holds an empty line and the empty password is refused\n" +
           noisy + ":2: warning: trailing blank or tab: it is part of the word\n" + noisy +
           ":3: warning: duplicate of line 1\n",
       "", 1},
      {"no list", clean + ".not-there", "", clean + ".not-there: error: cannot open: ", 2},
      // The complaint, then the usage that --help prints.
      {"an unknown option", "--frob " + clean, "",
       "lexsieve lint: unknown option --frob\n" + help.out, kUsageError},
  };
  for (const LintVerbCase &row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunLexsieve("lint " + row.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, row.status) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err.substr(0, row.err.size()), row.err) << "got: " << run.err;
    if (row.err.empty()) EXPECT_EQ(run.err, "");
  }
}

}  // namespace
