// build-hashes and update-hashes failing midway: the verbs' own code linked into this test
// program, with its imports of the file calls replaced so that the disk fills or a write, a flush
// or the rename fails. Each time the old store stays as it was, byte for byte, and no temporary
// file is left: neither the sort's scratch files nor the new store's.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/captured_streams.h"
#include "tests/common/same_items.h"
#include "tests/common/scoped_environment.h"
#include "tests/wine/program/failing_verb.h"
#include "tests/wine/program/hash_store_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/stopped_clock.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/verbs.h"

namespace {

struct FailureCase {
  const char *name;
  CallFailure failure;
};

// CreateFileW counts only the creation of new files: the inputs are opened through the same
// import.
// With the sort's memory at its least, the build writes hundreds of runs before the store.
const FailureCase kBuildFailures[] = {
    {"no room for the first scratch file", Failing(SystemCall::kCreateNewFileW, ERROR_DISK_FULL)},
    {"no room for the new store", FailingFrom(SystemCall::kCreateNewFileW, 2, ERROR_DISK_FULL)},
    {"the disk fills on the first run", Failing(SystemCall::kWriteFile, ERROR_DISK_FULL)},
    {"the disk fills in a merge round", FailingFrom(SystemCall::kWriteFile, 300, ERROR_DISK_FULL)},
    {"a write of the store fails", FailingFrom(SystemCall::kWriteFile, 2000, ERROR_WRITE_FAULT)},
    {"the flush fails", Failing(SystemCall::kFlushFileBuffers, ERROR_IO_DEVICE)},
    {"the rename fails", Failing(SystemCall::kMoveFileExW, ERROR_ACCESS_DENIED)},
};

TEST(BuildHashesFailures, AFailureMidwayLeavesTheOldStoreAndNoTemporaryFile) {
  std::set<HashEntry> hashes;
  const std::string directory = TemporaryDirectory();
  const std::string corpus = directory + "\\failures-corpus";
  const std::string store = directory + "\\failures-store";
  const RemovedAtEnd removed{store, corpus};
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(20000, 4, &hashes)));
  const ScopedEnvironment memory("LEXSIEVE_HASHES_MEMORY", "4096");
  for (const FailureCase &row : kBuildFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(store, "the old store"));
    int status = -1;
    const SystemCall call = row.failure.call;
    CapturedStreams captured;
    {
      InjectedCalls calls(GetModuleHandleA(nullptr), {call});
      ASSERT_EQ(calls.missing(), "") << "this program does not import it";
      calls.Fail(row.failure);
      status = RunBuildHashes("lexsieve build-hashes", {store, corpus});
      EXPECT_GT(calls.count(call), row.failure.first)
          << "the failing call, " << InjectedCalls::Name(call) << ", was never made: "
          << calls.count(call) << " calls";
    }
    const std::string err = captured.Take().err;
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("not written"), std::string::npos) << err;
    EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(store), std::string("the old store"))
        << "the old store was replaced";
    EXPECT_EQ(FilesStartingWith(directory, "failures-store"), "[failures-store]")
        << "no temporary file left";
  }
  // Once nothing fails, the same build goes through.
  {
    CapturedStreams captured(CapturedStreams::kOut);
    EXPECT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  }
  StoreFields fields = {};
  EXPECT_EQ(CheckStoreBytes(ReadWholeFile(store), hashes, &fields), "");
}

const FailureCase kUpdateFailures[] = {
    {"no room for the copy", Failing(SystemCall::kCreateNewFileW, ERROR_DISK_FULL)},
    {"the disk fills on the first write", Failing(SystemCall::kWriteFile, ERROR_DISK_FULL)},
    {"a write fails midway", FailingFrom(SystemCall::kWriteFile, 1, ERROR_WRITE_FAULT)},
    {"the flush fails", Failing(SystemCall::kFlushFileBuffers, ERROR_IO_DEVICE)},
    {"the rename fails", Failing(SystemCall::kMoveFileExW, ERROR_DISK_FULL)},
    // Refused for longer than the verb waits, with nothing holding the store: it gives up after
    // its retries (a minute, at once on the stopped clock).
    {"the rename stays refused", Failing(SystemCall::kMoveFileExW, ERROR_ACCESS_DENIED)},
};

TEST(UpdateHashesFailures, AFailureMidwayLeavesTheOldStoreAndNoTemporaryFile) {
  std::set<HashEntry> hashes;
  const std::string directory = TemporaryDirectory();
  const std::string corpus = directory + "\\update-failures-corpus";
  const std::string store = directory + "\\update-failures-store";
  const std::string allhashes = HashStorePath();
  const RemovedAtEnd removed{allhashes, store, corpus};
  // About 2 MB: two writes of the copy at least.
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(130000, 5, &hashes)));
  {
    CapturedStreams captured(CapturedStreams::kOut);
    ASSERT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  }
  const std::wstring argument(store.begin(), store.end());
  for (const FailureCase &row : kUpdateFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(allhashes, "the old store"));
    FailingRun run;
    ASSERT_NO_FATAL_FAILURE(
        RunFailing(row.failure, [&] { return RunUpdateHashes({argument}); }, &run));
    const std::string &err = run.err;
    EXPECT_EQ(run.status, 2) << err;
    EXPECT_NE(err.find("the store in place is unchanged"), std::string::npos) << err;
    EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(allhashes), std::string("the old store"))
        << "the old store was replaced";
    EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]")
        << "no temporary file left";
  }
  {
    CapturedStreams captured(CapturedStreams::kOut);
    EXPECT_EQ(RunUpdateHashes({argument}), 0);
  }
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(allhashes), ReadWholeFile(store));
}

// The store held open as a screening call holds it, for longer than the rename waits: a minute
// on a clock that moves only when the verb pauses, the pauses growing. The failure says that
// password changes kept the store open and how long the rename waited; the store in place is as
// it was.
TEST(UpdateHashesFailures, AStoreHeldPastTheBoundSaysWhatHeldItAndHowLong) {
  std::set<HashEntry> hashes;
  const std::string directory = TemporaryDirectory();
  const std::string corpus = directory + "\\held-corpus";
  const std::string store = directory + "\\held-store";
  const std::string allhashes = HashStorePath();
  const RemovedAtEnd removed{allhashes, store, corpus};
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(1000, 6, &hashes)));
  {
    CapturedStreams captured(CapturedStreams::kOut);
    ASSERT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  }
  ASSERT_TRUE(WriteWholeFile(allhashes, "the old store"));
  int status = -1;
  std::vector<DWORD> pauses;
  CapturedStreams captured;
  ASSERT_TRUE(RunWhileHeld(
      allhashes, [&] { status = RunUpdateHashes({std::wstring(store.begin(), store.end())}); },
      &pauses));
  const std::string err = captured.Take().err;
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("lexsieve: update-hashes: cannot rename "), std::string::npos) << err;
  EXPECT_NE(err.find(" to " + allhashes + ": password changes kept the store open for the 60.0 s "
                     "the rename waited (" + Counted(pauses.size() + 1, "try", "tries") +
                     "); the store in place is unchanged\n"),
            std::string::npos)
      << err;
  ExpectGrowingPausesOfAMinute(pauses);
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(allhashes), std::string("the old store"));
  EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
}

}  // namespace
