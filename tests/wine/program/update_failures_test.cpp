// update-list failing midway: the verb's own code, linked into this test program (which names
// the system directory's files with the program's own functions), with its imports of the file
// calls replaced so that the disk fills or a write, a flush or the rename
// fails. Each time the old list stays as it was, byte for byte, and no temporary file is left.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/captured_streams.h"
#include "tests/wine/program/failing_verb.h"
#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/support/stopped_clock.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/verbs.h"

namespace {

const std::string kOldList = "Summer2024\nWinter2024\n";

struct FailureCase {
  const char *name;
  CallFailure failure;
  const char *in_error;
};

// CreateFileW counts only the creation of the temporary copy: the list check opens FILE through
// the same import. WriteFile fails only writes of the copy: the list check reads, it never writes.
const FailureCase kFailures[] = {
    {"no room for the copy", Failing(SystemCall::kCreateNewFileW, ERROR_DISK_FULL),
     "cannot create a new file in"},
    {"the disk fills on the first write", Failing(SystemCall::kWriteFile, ERROR_DISK_FULL),
     "cannot write"},
    {"the disk fills midway", FailingFrom(SystemCall::kWriteFile, 3, ERROR_DISK_FULL),
     "cannot write"},
    {"a write fails midway", FailingFrom(SystemCall::kWriteFile, 2, ERROR_WRITE_FAULT),
     "cannot write"},
    {"the flush fails", Failing(SystemCall::kFlushFileBuffers, ERROR_IO_DEVICE), "cannot flush"},
    {"the rename fails", Failing(SystemCall::kMoveFileExW, ERROR_DISK_FULL), "cannot rename"},
    // Refused for longer than the verb waits, with nothing holding the list: it gives up after
    // its retries and says the rename was refused.
    {"the rename stays refused", Failing(SystemCall::kMoveFileExW, ERROR_ACCESS_DENIED),
     "the rename was refused for the 60.0 s it was tried ("},
};

TEST(UpdateListFailures, AFailureMidwayLeavesTheOldListAndNoTemporaryFile) {
  // Large enough for several 64 KiB writes.
  std::string new_list;
  for (int i = 0; i < 40000; ++i) new_list += "word" + std::to_string(i) + "\n";
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  const std::string file = std::string(directory) + "update-failures-list";
  const RemovedAtEnd removed{file, WordListPath()};
  ASSERT_TRUE(WriteWholeFile(file, new_list));
  for (const FailureCase &row : kFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(WordListPath(), kOldList));
    FailingRun run;
    ASSERT_NO_FATAL_FAILURE(RunFailing(
        row.failure, [&] { return RunUpdateList({std::wstring(file.begin(), file.end())}); },
        &run));
    const std::string &err = run.err;
    EXPECT_EQ(run.status, 2) << err;
    EXPECT_NE(err.find(row.in_error), std::string::npos) << err;
    EXPECT_NE(err.find("the list in place is unchanged"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList) << "the old list, byte for byte";
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]")
        << "no temporary file left";
  }
  // The same file goes into place once nothing fails: the failures above were the injected ones.
  EXPECT_EQ(RunUpdateList({std::wstring(file.begin(), file.end())}), 0);
  EXPECT_EQ(ReadWholeFile(WordListPath()), new_list);
}

// The list held open as a screening call holds it, for longer than the rename waits: a minute on
// a clock that moves only when the verb pauses, each pause as long as the one before or longer,
// from 1 ms up to 4 ms. The failure says that password changes kept the list open and how long
// the rename waited; the list in place is as it was.
TEST(UpdateListFailures, AListHeldPastTheBoundSaysWhatHeldItAndHowLong) {
  const std::string file = WriteScratchFile("held-list", "password\nletmein\n");
  const RemovedAtEnd removed{file, WordListPath()};
  ASSERT_TRUE(WriteWholeFile(WordListPath(), kOldList));
  int status = -1;
  std::vector<DWORD> pauses;
  CapturedStreams captured;
  ASSERT_TRUE(RunWhileHeld(
      WordListPath(), [&] { status = RunUpdateList({std::wstring(file.begin(), file.end())}); },
      &pauses));
  const std::string err = captured.Take().err;
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("lexsieve: update-list: cannot rename "), std::string::npos) << err;
  EXPECT_NE(err.find(" to " + WordListPath() + ": password changes kept the list open for the "
                     "60.0 s the rename waited (" + Counted(pauses.size() + 1, "try", "tries") +
                     "); the list in place is unchanged\n"),
            std::string::npos)
      << err;
  ExpectGrowingPausesOfAMinute(pauses);
  EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

}  // namespace
