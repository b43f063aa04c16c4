// The bound on the wait for msiexec, shown with a stand-in that never ends: wine's refusal to start
// the custom action's host is told apart from the package's hang by what is alive and by the lines
// of the log, and the stand-in and everything it started are ended either way.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>


#include <algorithm>

#include <string>
#include <vector>

#include "tests/wine/package/installer.h"
#include "tests/wine/package/installer_wait.h"
#include "tests/wine/support/program_run.h"

namespace {

// Must be the file name of LEXSIEVE_HANGING_INSTALLER: processes are counted by it, and the alive
// list is checked against it.
const char kStandIn[] = "hanging_installer.exe";

// Up to our custom action's start, as wine's msiexec logs it.
const std::string kToOurAction =
    "=== Verbose logging started: 12/25/2026  3:01:37  Build type: SHIP "
    "UNICODE ===\n"
    "Action 3:01:38: CostFinalize. \n"
    "Action start 3:01:38: CostFinalize.\n"
    "Action ended 3:01:38: CostFinalize. Return value 1.\n"
    "Action 3:01:38: RecordMachine. \n"
    "Action start 3:01:38: RecordMachine.\n";
// Added after kToOurAction, this line alone turns the verdict from wine's refusal to the package's
// hang.
const std::string kOurLine =
    "Lexsieve package: before it changes anything, "
    "the package found: Notification Packages\n";

int StandInsAlive() { return ProcessesNamed(kStandIn); }

class InstallerBound : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StandInsAlive(), 0);
    // Quoted here because RunInstaller puts the program into the command line unchanged.
    Installer().program = "\"" + WindowsPath(LEXSIEVE_HANGING_INSTALLER) + "\"";
    Installer().bound_ms = 1000;  // the stand-in never ends; only the wait's length is chosen
    Installer().exit_on_refusal = false;
    Installer().started_event = "lexsieve-installer-bound-started";
  }
  void TearDown() override {
    // The settings outlive the test, so the defaults go back before anything else is checked.
    Installer() = InstallerSettings();
    EXPECT_EQ(StandInsAlive(), 0) << "the stand-in or its child outlived RunInstaller";
  }

  // Runs the stand-in with this log, and /child when with_child.
  InstallerRun RunWithLog(const std::string &log, bool with_child) {
    const std::string source = WriteScratchFile("lexsieve-stand-in.log", log);
    return RunInstaller("/i \"" + source + "\" /started " + Installer().started_event +
                        (with_child ? " /child" : ""));
  }
};

TEST_F(InstallerBound, OurActionStartedAndSilentWithNothingAliveIsWinesRefusal) {
  const InstallerRun run = RunWithLog(kToOurAction, false);
  EXPECT_TRUE(run.outlived);
  EXPECT_TRUE(run.alive.empty());
  EXPECT_TRUE(run.host_never_started) << run.log;
  EXPECT_EQ(run.log, kToOurAction);
}

TEST_F(InstallerBound, WinesRefusalEndsTheProgramWithTheStatusForANewPrefix) {
  Installer().exit_on_refusal = true;
  // EXPECT_EXIT runs the statement in a child process, so _exit ends only that one. The expected
  // text holds this test's own name as RunInstaller prints it, so renaming the test means changing
  // the text too.
  EXPECT_EXIT(RunWithLog(kToOurAction, false), testing::ExitedWithCode(kStatusTryInNewPrefix),
              "InstallerBound.WinesRefusalEndsTheProgramWithTheStatusForANewPrefix "
              "says nothing "
              "of the package");
}

TEST_F(InstallerBound, OurActionThatWroteItsLinesAndHangsFailsTheTest) {
  InstallerRun run;
  // The macro catches the failure that RunInstaller adds and demands exactly one with this text.
  // run is declared outside the macro so that the checks below can read it.
  EXPECT_NONFATAL_FAILURE(run = RunWithLog(kToOurAction + kOurLine, false),
                          "the package hangs: the package's custom action RecordMachine ran");
  EXPECT_TRUE(run.outlived);
  EXPECT_FALSE(run.host_never_started);
}

// The log is the one that counts as wine's refusal elsewhere; only /child differs, so the living
// process alone decides.
TEST_F(InstallerBound, AProcessAliveThatMsiexecStartedFailsTheTest) {
  InstallerRun run;
  EXPECT_NONFATAL_FAILURE(run = RunWithLog(kToOurAction, true),
                          "the package hangs: processes that msiexec started are alive");
  ASSERT_EQ(run.alive.size(), 1u);
  // Position 0 means the entry starts with the name; the process ID after it differs from run to
  // run.
  EXPECT_EQ(run.alive[0].find(kStandIn), 0u) << run.alive[0];
  EXPECT_FALSE(run.host_never_started);
}

struct JudgeCase {
  const char *name;
  std::vector<std::string> alive;
  std::string log;
  HangVerdict verdict;
};

// Gives JudgeHang its input directly, with no process started. Only lines after the last started
// action count: in the second row RecordMachine wrote its line, but Register started later and is
// silent, so the verdict is still wine's refusal.
TEST(JudgeHang, TellsWinesRefusalFromThePackagesHang) {
  const std::vector<std::string> ours = {"RecordMachine", "Register", "UpdateWordList"};
  const JudgeCase cases[] = {
      {"our action started, silent, nothing alive",
       {},
       kToOurAction,
       HangVerdict::kHostNeverStarted},
      {"a later action of ours, silent, after one that wrote",
       {},
       kToOurAction + kOurLine + "Action ended 3:01:39: RecordMachine. Return value 1.\n" +
           "Action start 3:01:40: Register.\r\n",
       HangVerdict::kHostNeverStarted},
      {"our action wrote its line", {}, kToOurAction + kOurLine, HangVerdict::kPackageHangs},
      {"lexsieve.exe wrote a line",
       {},
       kToOurAction + "lexsieve: install: registered\n",
       HangVerdict::kPackageHangs},
      {"the host is alive", {"msiexec.exe (process 80)"}, kToOurAction, HangVerdict::kPackageHangs},
      {"the last action is not ours",
       {},
       kToOurAction + kOurLine + "Action start 3:01:40: InstallFiles.\n",
       HangVerdict::kPackageHangs},
      {"no action started", {}, "=== Verbose logging started ===\n", HangVerdict::kPackageHangs},
      {"no log", {}, "", HangVerdict::kPackageHangs},
  };
  for (const JudgeCase &row : cases) {
    // Names the row in any failure, since all rows share the same checks.
    SCOPED_TRACE(row.name);
    std::string why;
    EXPECT_EQ(JudgeHang(row.alive, row.log, ours, &why), row.verdict) << why;
    // A reason is required for both verdicts, as RunInstaller prints it in either case.
    EXPECT_FALSE(why.empty());
  }
}

// Checks that these four are among the names found; further actions of the DLL would not fail it.
TEST(CustomActions, AreThoseOfThePackagesActionDll) {
  const std::vector<std::string> actions = CustomActionsOf(WindowsPath(LEXSIEVE_PACKAGE));
  for (const char *action : {"RecordMachine", "Register", "Unregister", "UpdateWordList"}) {
    EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
  }
  // The data setters run no code of ours.
  EXPECT_EQ(std::find(actions.begin(), actions.end(), "Register.Data"), actions.end());
}

}  // namespace
