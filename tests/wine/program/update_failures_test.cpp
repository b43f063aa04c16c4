// update-list failing midway: the verb's own code, linked into this test program (which names
// the system directory's files with the program's own functions), with its imports of the file
// calls replaced so that the disk fills or a write, a flush or the rename
// fails. Each time the old list stays as it was, byte for byte, and no temporary file is left.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/support/stopped_clock.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"
#include "tools/word_list/progress.h"
#include "tools/lexsieve/verbs.h"

namespace {

const std::string kOldList = "Summer2024\nWinter2024\n";

// What the replaced call does, counted from the first call made through it.
struct Injection {
  unsigned fail_from;  // this call and every one after it fails
  DWORD error;
  unsigned calls;
};

Injection g_injection;
void *g_real = nullptr;  // the replaced function: this program's own calls go through the import

template <typename Function>
Function *Real(Function *) {
  return reinterpret_cast<Function *>(g_real);
}

bool Fails(DWORD *error) {
  const bool fails = g_injection.calls++ >= g_injection.fail_from;
  *error = g_injection.error;
  return fails;
}

// Writes of the temporary copy only: the list check reads, it never writes.
BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  DWORD error = 0;
  if (Fails(&error)) {
    // Half of what was asked reaches the disk before it fills, as a short write.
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

// Only the creation of the temporary copy: the list check opens FILE through the same import.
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
  const char *in_error;
};

const FailureCase kFailures[] = {
    {"no room for the copy", "CreateFileW", reinterpret_cast<void *>(&FailingCreateFileW), 0,
     ERROR_DISK_FULL, "cannot create a new file in"},
    {"the disk fills on the first write", "WriteFile",
     reinterpret_cast<void *>(&FailingWriteFile), 0, ERROR_DISK_FULL, "cannot write"},
    {"the disk fills midway", "WriteFile", reinterpret_cast<void *>(&FailingWriteFile), 3,
     ERROR_DISK_FULL, "cannot write"},
    {"a write fails midway", "WriteFile", reinterpret_cast<void *>(&FailingWriteFile), 2,
     ERROR_WRITE_FAULT, "cannot write"},
    {"the flush fails", "FlushFileBuffers", reinterpret_cast<void *>(&FailingFlushFileBuffers), 0,
     ERROR_IO_DEVICE, "cannot flush"},
    {"the rename fails", "MoveFileExW", reinterpret_cast<void *>(&FailingMoveFileExW), 0,
     ERROR_DISK_FULL, "cannot rename"},
    // Refused for longer than the verb waits, with nothing holding the list: it gives up after
    // its retries and says the rename was refused.
    {"the rename stays refused", "MoveFileExW", reinterpret_cast<void *>(&FailingMoveFileExW), 0,
     ERROR_ACCESS_DENIED, "the rename was refused for the 60.0 s it was tried ("},
};

TEST(UpdateListFailures, AFailureMidwayLeavesTheOldListAndNoTemporaryFile) {
  // Large enough for several 64 KiB writes.
  std::string new_list;
  for (int i = 0; i < 40000; ++i) new_list += "word" + std::to_string(i) + "\n";
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  const std::string file = std::string(directory) + "update-failures-list";
  ASSERT_TRUE(WriteWholeFile(file, new_list));
  for (const FailureCase &row : kFailures) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteWholeFile(WordListPath(), kOldList));
    g_injection = {row.fail_from, row.error, 0};
    int status = -1;
    testing::internal::CaptureStderr();
    {
      // The minute of retries passes at once.
      const StoppedClock clock;
      ASSERT_TRUE(clock.installed());
      ScopedImport import(GetModuleHandleA(nullptr), "kernel32.dll", row.function,
                          row.replacement);
      ASSERT_TRUE(import.installed()) << "this program does not import " << row.function;
      g_real = import.previous();
      status = RunUpdateList({std::wstring(file.begin(), file.end())});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << err;
    EXPECT_GT(g_injection.calls, row.fail_from) << "the failing call was never made";
    EXPECT_NE(err.find(row.in_error), std::string::npos) << err;
    EXPECT_NE(err.find("the list in place is unchanged"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList) << "the old list, byte for byte";
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]")
        << "no temporary file left";
  }
  // The same file goes into place once nothing fails: the failures above were the injected ones.
  EXPECT_EQ(RunUpdateList({std::wstring(file.begin(), file.end())}), 0);
  EXPECT_EQ(ReadWholeFile(WordListPath()), new_list);
  DeleteFileA(file.c_str());
  DeleteFileA(WordListPath().c_str());
}

// The list held open as a screening call holds it, for longer than the rename waits: a minute on
// a clock that moves only when the verb pauses, each pause as long as the one before or longer,
// from 1 ms up to 4 ms. The failure says that password changes kept the list open and how long
// the rename waited; the list in place is as it was.
TEST(UpdateListFailures, AListHeldPastTheBoundSaysWhatHeldItAndHowLong) {
  const std::string file = WriteScratchFile("held-list", "password\nletmein\n");
  ASSERT_TRUE(WriteWholeFile(WordListPath(), kOldList));
  int status = -1;
  std::vector<DWORD> pauses;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunWhileHeld(
      WordListPath(), [&] { status = RunUpdateList({std::wstring(file.begin(), file.end())}); },
      &pauses));
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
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
  DeleteFileA(file.c_str());
  DeleteFileA(WordListPath().c_str());
}

}  // namespace
