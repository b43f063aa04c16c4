// The runner every test starts its processes through: a start that wine refused before the
// program ran is tried again, a bounded number of times, and every other ending comes back as
// it came. cmd's exit stands in for each ending; a marker file lets a row end one way at its
// first attempt and another way after.
#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Marker() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return std::string(directory) + "lexsieve-runner-marker";
}

// cmd ending with `first` at its first attempt and with `later` at every attempt after it.
std::string EndingWith(long first, long later) {
  return "cmd.exe /c if exist \"" + Marker() + "\" (exit " + std::to_string(later) +
         ") else (type nul > \"" + Marker() + "\" & exit " + std::to_string(first) + ")";
}

const long kDllInitFailed = static_cast<long>(static_cast<int>(kStatusDllInitFailed));
const long kAccessViolation = static_cast<long>(static_cast<int>(0xC0000005u));

struct EndingCase {
  const char *name;
  std::string command;
  bool started;
  DWORD exit_code;
  int attempts;
};

TEST(ProcessRunner, TriesAgainOnlyAStartThatWineRefused) {
  const RemovedAtEnd removed{Marker()};
  const EndingCase rows[] = {
      {"a success", EndingWith(0, 0), true, 0, 1},
      {"a failure of the program's own", EndingWith(1, 0), true, 1, 1},
      {"a crash", EndingWith(kAccessViolation, 0), true, 0xC0000005u, 1},
      {"refused once, then run", EndingWith(kDllInitFailed, 7), true, 7, 2},
      {"refused every time", EndingWith(kDllInitFailed, kDllInitFailed), true, kStatusDllInitFailed,
       kProcessStartAttempts},
      {"no such program", "C:\\no\\such\\program.exe", false, STILL_ACTIVE, kProcessStartAttempts},
  };
  for (const EndingCase &row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.command);
    DeleteFileA(Marker().c_str());
    const ProcessEnd end = RunProcess(row.command, nullptr, nullptr);
    EXPECT_EQ(end.started, row.started) << "error " << end.start_error;
    EXPECT_EQ(end.ended, row.started);
    EXPECT_EQ(end.exit_code, row.exit_code);
    EXPECT_EQ(end.attempts, row.attempts);
  }
}

// A shipped program's run comes through the same runner, its output that of the attempt that
// ran, not of one that was refused.
TEST(ProcessRunner, AProgramRunIsThatOfTheAttemptThatRan) {
  DeleteFileA(Marker().c_str());
  const ProgramRun run =
      RunProgram("cmd.exe /c if exist \"" + Marker() + "\" (echo ran& exit 3) else (type nul > \"" +
                     Marker() + "\" & exit " + std::to_string(kDllInitFailed) + ")",
                 "");
  DeleteFileA(Marker().c_str());
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 3u);
  EXPECT_EQ(run.out, "ran\n");
}

}  // namespace
