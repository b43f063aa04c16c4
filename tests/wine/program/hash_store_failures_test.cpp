// build-hashes and update-hashes failing midway: the verbs' own code linked into this test
// program, with its imports of the file calls replaced so that the disk fills or a write, a flush
// or the rename fails. Each time the old store stays as it was, byte for byte, and no temporary
// file is left: neither the sort's scratch files nor the new store's.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/hash_store_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/stopped_clock.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"
#include "tools/word_list/progress.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/verbs.h"

namespace {

struct Injection {
  unsigned fail_from;  // this call and every one after it fails
  DWORD error;
  unsigned calls;
};

Injection g_injection;
void *g_real = nullptr;

template <typename Function>
Function *Real(Function *) {
  return reinterpret_cast<Function *>(g_real);
}

bool Fails(DWORD *error) {
  const bool fails = g_injection.calls++ >= g_injection.fail_from;
  *error = g_injection.error;
  return fails;
}

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  DWORD error = 0;
  if (Fails(&error)) {
    // Half of what was asked reaches the disk before it fills.
    if (written != nullptr) *written = 0;
    if (length > 1) Real(&WriteFile)(file, bytes, length / 2, written, overlapped);
    SetLastError(error);
    return FALSE;
  }
  return Real(&WriteFile)(file, bytes, length, written, overlapped);
}

BOOL WINAPI FailingFlushFileBuffers(HANDLE file) {
  DWORD error = 0;
  if (Fails(&error)) {
    SetLastError(error);
    return FALSE;
  }
  return Real(&FlushFileBuffers)(file);
}

BOOL WINAPI FailingMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  DWORD error = 0;
  if (Fails(&error)) {
    SetLastError(error);
    return FALSE;
  }
  return Real(&MoveFileExW)(from, to, flags);
}

// Only the creation of new files: the inputs are opened through the same import.
HANDLE WINAPI FailingCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE model) {
  DWORD error = 0;
  if (disposition == CREATE_NEW && Fails(&error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return Real(&CreateFileW)(path, access, share, security, disposition, flags, model);
}

struct FailureCase {
  const char *name;
  const char *function;
  void *replacement;
  unsigned fail_from;
  DWORD error;
};

#define REPLACEMENT(function) #function, reinterpret_cast<void *>(&Failing##function)

// With the sort's memory at its least, the build writes hundreds of runs before the store.
const FailureCase kBuildFailures[] = {
    {"no room for the first scratch file", REPLACEMENT(CreateFileW), 0, ERROR_DISK_FULL},
    {"no room for the new store", REPLACEMENT(CreateFileW), 2, ERROR_DISK_FULL},
    {"the disk fills on the first run", REPLACEMENT(WriteFile), 0, ERROR_DISK_FULL},
    {"the disk fills in a merge round", REPLACEMENT(WriteFile), 300, ERROR_DISK_FULL},
    {"a write of the store fails", REPLACEMENT(WriteFile), 2000, ERROR_WRITE_FAULT},
    {"the flush fails", REPLACEMENT(FlushFileBuffers), 0, ERROR_IO_DEVICE},
    {"the rename fails", REPLACEMENT(MoveFileExW), 0, ERROR_ACCESS_DENIED},
};

TEST(BuildHashesFailures, AFailureMidwayLeavesTheOldStoreAndNoTemporaryFile) {
  std::set<HashEntry> hashes;
  const std::string directory = TemporaryDirectory();
  const std::string corpus = directory + "\\failures-corpus";
  const std::string store = directory + "\\failures-store";
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(20000, 4, &hashes)));
  // The run-time library's copy of the environment, which getenv reads.
  _putenv("LEXSIEVE_HASHES_MEMORY=4096");
  for (const FailureCase &row : kBuildFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(store, "the old store"));
    g_injection = {row.fail_from, row.error, 0};
    int status = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      ScopedImport import(GetModuleHandleA(nullptr), "kernel32.dll", row.function,
                          row.replacement);
      ASSERT_TRUE(import.installed()) << "this program does not import " << row.function;
      g_real = import.previous();
      status = RunBuildHashes("lexsieve build-hashes", {store, corpus});
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << err;
    EXPECT_GT(g_injection.calls, row.fail_from) << "the failing call was never made: " << g_injection.calls << " calls";
    EXPECT_NE(err.find("not written"), std::string::npos) << err;
    EXPECT_TRUE(ReadWholeFile(store) == "the old store") << "the old store was replaced";
    EXPECT_EQ(FilesStartingWith(directory, "failures-store"), "[failures-store]")
        << "no temporary file left";
  }
  // Once nothing fails, the same build goes through.
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  testing::internal::GetCapturedStdout();
  StoreFields fields = {};
  EXPECT_EQ(CheckStoreBytes(ReadWholeFile(store), hashes, &fields), "");
  _putenv("LEXSIEVE_HASHES_MEMORY=");
  DeleteFileA(store.c_str());
  DeleteFileA(corpus.c_str());
}

const FailureCase kUpdateFailures[] = {
    {"no room for the copy", REPLACEMENT(CreateFileW), 0, ERROR_DISK_FULL},
    {"the disk fills on the first write", REPLACEMENT(WriteFile), 0, ERROR_DISK_FULL},
    {"a write fails midway", REPLACEMENT(WriteFile), 1, ERROR_WRITE_FAULT},
    {"the flush fails", REPLACEMENT(FlushFileBuffers), 0, ERROR_IO_DEVICE},
    {"the rename fails", REPLACEMENT(MoveFileExW), 0, ERROR_DISK_FULL},
    // Refused for longer than the verb waits, with nothing holding the store: it gives up after
    // its retries (a minute, at once on the stopped clock).
    {"the rename stays refused", REPLACEMENT(MoveFileExW), 0, ERROR_ACCESS_DENIED},
};

TEST(UpdateHashesFailures, AFailureMidwayLeavesTheOldStoreAndNoTemporaryFile) {
  std::set<HashEntry> hashes;
  const std::string directory = TemporaryDirectory();
  const std::string corpus = directory + "\\update-failures-corpus";
  const std::string store = directory + "\\update-failures-store";
  // About 2 MB: two writes of the copy at least.
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(130000, 5, &hashes)));
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  testing::internal::GetCapturedStdout();
  const std::string allhashes = HashStorePath();
  const std::wstring argument(store.begin(), store.end());
  for (const FailureCase &row : kUpdateFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(allhashes, "the old store"));
    g_injection = {row.fail_from, row.error, 0};
    int status = -1;
    testing::internal::CaptureStderr();
    {
      const StoppedClock clock;
      ASSERT_TRUE(clock.installed());
      ScopedImport import(GetModuleHandleA(nullptr), "kernel32.dll", row.function,
                          row.replacement);
      ASSERT_TRUE(import.installed()) << "this program does not import " << row.function;
      g_real = import.previous();
      status = RunUpdateHashes({argument});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << err;
    EXPECT_GT(g_injection.calls, row.fail_from) << "the failing call was never made: " << g_injection.calls << " calls";
    EXPECT_NE(err.find("the store in place is unchanged"), std::string::npos) << err;
    EXPECT_TRUE(ReadWholeFile(allhashes) == "the old store") << "the old store was replaced";
    EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]")
        << "no temporary file left";
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunUpdateHashes({argument}), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ReadWholeFile(allhashes) == ReadWholeFile(store));
  DeleteFileA(allhashes.c_str());
  DeleteFileA(store.c_str());
  DeleteFileA(corpus.c_str());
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
  ASSERT_TRUE(WriteWholeFile(corpus, CorpusText(1000, 6, &hashes)));
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunBuildHashes("lexsieve build-hashes", {store, corpus}), 0);
  testing::internal::GetCapturedStdout();
  const std::string allhashes = HashStorePath();
  ASSERT_TRUE(WriteWholeFile(allhashes, "the old store"));
  int status = -1;
  std::vector<DWORD> pauses;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunWhileHeld(
      allhashes, [&] { status = RunUpdateHashes({std::wstring(store.begin(), store.end())}); },
      &pauses));
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("lexsieve: update-hashes: cannot rename "), std::string::npos) << err;
  EXPECT_NE(err.find(" to " + allhashes + ": password changes kept the store open for the 60.0 s "
                     "the rename waited (" + Counted(pauses.size() + 1, "try", "tries") +
                     "); the store in place is unchanged\n"),
            std::string::npos)
      << err;
  ExpectGrowingPausesOfAMinute(pauses);
  EXPECT_TRUE(ReadWholeFile(allhashes) == "the old store");
  EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
  DeleteFileA(allhashes.c_str());
  DeleteFileA(store.c_str());
  DeleteFileA(corpus.c_str());
}

}  // namespace
