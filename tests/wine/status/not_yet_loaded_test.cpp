// What try and install tell of the running LSA: a verdict of try, and an installation, are the
// machine's only once the LSA has loaded the module, which it does when it starts. Wine runs no
// LSA: a stand-in process named lsass.exe, with or without the modules loaded, is the running
// LSA that the program finds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/wine/status/machine_state.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"

namespace {

using namespace std::string_literals;

ProgramRun RunLexsieve(const std::string &arguments, const std::string &input = "") {
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" " + arguments, input);
}

std::string NotLoaded(const char *module) {
  return std::string("the running LSA has not loaded ") + module +
         ": until the machine restarts, password changes are not screened";
}

std::string TryWarning(const char *module) {
  return "lexsieve try: warning: " + NotLoaded(module) + "; the verdicts below are what it will do\n";
}

// The LSA's process as a row has it: none, or a stand-in that has loaded some of the modules.
enum class Lsa { kNone, kNothingLoaded, kLexsieveOnly, kBoth };

std::unique_ptr<StandInLsa> StartLsa(Lsa lsa) {
  if (lsa == Lsa::kNone) return nullptr;
  std::unique_ptr<StandInLsa> started(
      new StandInLsa(lsa != Lsa::kNothingLoaded, lsa == Lsa::kBoth));
  EXPECT_TRUE(started->started()) << LEXSIEVE_STAND_IN;
  return started;
}

class NotYetLoaded : public testing::Test {
 protected:
  void TearDown() override { MakeHealthy(); }
};

// Once for each module that the running LSA has not loaded, before the verdicts, which are the
// same whatever it has loaded; nothing where there is no LSA to look at, and nothing for a
// module named on the command line, which the LSA does not load.
TEST_F(NotYetLoaded, TrySaysOncePerModuleWhenTheLsaHasNotLoadedIt) {
  struct TryCase {
    const char *name;
    bool hashes;
    Lsa lsa;
    std::string arguments;
    std::string err;
  };
  const TryCase rows[] = {
      {"the LSA has loaded Lexsieve.dll", false, Lsa::kLexsieveOnly, "try", ""},
      {"the LSA has loaded neither", false, Lsa::kNothingLoaded, "try", TryWarning("Lexsieve.dll")},
      {"no LSA to look at", false, Lsa::kNone, "try", ""},
      {"a module named", false, Lsa::kNothingLoaded, "try \"" + ModulePath() + "\"", ""},
      {"both loaded", true, Lsa::kBoth, "try", ""},
      {"LexsieveHashes.dll not loaded", true, Lsa::kLexsieveOnly, "try",
       TryWarning("LexsieveHashes.dll")},
      {"neither loaded, with the store", true, Lsa::kNothingLoaded, "try",
       TryWarning("Lexsieve.dll") + TryWarning("LexsieveHashes.dll")},
  };
  for (const TryCase &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.hashes ? MakeHealthyWithHashes() : MakeHealthy());
    const std::unique_ptr<StandInLsa> lsa = StartLsa(row.lsa);
    const StatusInputs before = ReadStatusInputs();
    const ProgramRun run = RunLexsieve(row.arguments, "summer2024\nsomething else\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 1u) << run.err;
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out.rfind("refused: line 2 of " + WordListPath(), 0), 0u) << run.out;
    EXPECT_EQ(ReadStatusInputs(), before) << "try changed the machine";
  }
}

struct InstallCase {
  const char *name;
  bool registered;  // both entries in place before
  Lsa lsa;
  std::string last_line;
};

// The closing line of install and install-hashes: what the LSA screens with now, and a restart
// only where one is needed. A second install changes nothing and asks for no restart.
void ExpectInstall(const char *verb, bool hashes, const InstallCase &row) {
  SCOPED_TRACE(std::string(verb) + ": " + row.name);
  ASSERT_TRUE(hashes ? MakeHealthyWithHashes() : MakeHealthy());
  if (!row.registered) {
    SetValue(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0\0"s));
    DeleteKey(hashes ? kHashesSourceKey : kEventSourceKey);
  }
  const std::unique_ptr<StandInLsa> lsa = StartLsa(row.lsa);
  const StatusInputs before = ReadStatusInputs();
  const ProgramRun run = RunLexsieve(verb);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  const size_t last = run.out.rfind('\n', run.out.size() - 2);
  EXPECT_EQ(run.out.substr(last == std::string::npos ? 0 : last + 1), row.last_line + "\n")
      << run.out;
  EXPECT_EQ(ReadStatusInputs() == before, row.registered) << "changed, or not changed";
  // No other line asks for a restart.
  EXPECT_EQ(run.out.find("restart the machine") != std::string::npos,
            row.last_line.find("restart the machine") != std::string::npos)
      << run.out;
}

TEST_F(NotYetLoaded, InstallSaysWhetherTheRunningLsaScreensWithIt) {
  const std::string kRestart = "; restart the machine, then run lexsieve status";
  const InstallCase rows[] = {
      {"registered, the LSA has loaded it", true, Lsa::kBoth,
       "already installed: nothing changed"},
      {"registered, no LSA to look at", true, Lsa::kNone, "already installed: nothing changed"},
      {"not registered", false, Lsa::kNone, "installed: " + NotLoaded("Lexsieve.dll") + kRestart},
      {"not registered, the LSA has not loaded it", false, Lsa::kNothingLoaded,
       "installed: " + NotLoaded("Lexsieve.dll") + kRestart},
      {"not registered, the LSA has loaded it all the same", false, Lsa::kBoth,
       "installed: the running LSA has loaded Lexsieve.dll already; run lexsieve status"},
  };
  for (const InstallCase &row : rows) ExpectInstall("install", false, row);
  ExpectInstall("install", false,
                {"registered, the LSA has not loaded it", true, Lsa::kNothingLoaded,
                 "already installed: nothing changed; " + NotLoaded("Lexsieve.dll")});
}

TEST_F(NotYetLoaded, InstallHashesSaysWhetherTheRunningLsaScreensWithIt) {
  const std::string kRestart = "; restart the machine, then run lexsieve status";
  const InstallCase rows[] = {
      {"registered, the LSA has loaded it", true, Lsa::kBoth,
       "already installed: nothing changed"},
      {"registered, the LSA has not loaded it", true, Lsa::kLexsieveOnly,
       "already installed: nothing changed; " + NotLoaded("LexsieveHashes.dll")},
      {"not registered", false, Lsa::kNone,
       "installed: " + NotLoaded("LexsieveHashes.dll") + kRestart},
      {"not registered, the LSA has loaded it all the same", false, Lsa::kBoth,
       "installed: the running LSA has loaded LexsieveHashes.dll already; run lexsieve status"},
  };
  for (const InstallCase &row : rows) ExpectInstall("install-hashes", true, row);
}

// Without a word list the module accepts every password and writes an event at every change:
// install registers it all the same, and says so.
TEST_F(NotYetLoaded, InstallWithoutAWordListWarnsThatEveryPasswordIsAccepted) {
  ASSERT_TRUE(MakeHealthy());
  SetValue(kLsaKey, "Notification Packages", REG_MULTI_SZ, Utf16("scecli\0\0"s));
  DeleteWordList();
  const ProgramRun run = RunLexsieve("install");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("warning: " + WordListPath() +
                         " is not there: until a list is put there, Lexsieve accepts every "
                         "password and writes an event at every password change; put one in "
                         "place with lexsieve update-list FILE\n"),
            std::string::npos)
      << run.out;
  ASSERT_TRUE(MakeHealthy());
  const ProgramRun with_list = RunLexsieve("install");
  EXPECT_EQ(with_list.out.find("warning: "), std::string::npos) << with_list.out;
}

}  // namespace
