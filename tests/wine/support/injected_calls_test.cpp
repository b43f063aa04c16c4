// The failing calls every failure table stands on, on this program's own imports: a failure
// fails the calls it names and no other, each answers as its row says, every call is counted,
// and the imports are put back when the kit goes.
#include "tests/wine/support/injected_calls.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/owners.h"

namespace {

HMODULE ThisProgram() { return GetModuleHandleA(nullptr); }

// What this program's import of dll!function points at now.
void *TargetOf(const char *function) {
  void *const target = ReplaceImport(ThisProgram(), "KERNEL32.dll", function, nullptr);
  ReplaceImport(ThisProgram(), "KERNEL32.dll", function, target);
  return target;
}

UniqueFile Opened(const std::string &path, DWORD access) {
  return UniqueFile(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(InjectedCalls, FailTheCallsTheFailureNamesAndNoOther) {
  const std::string path = WriteScratchFile("injected-calls", "0123456789");
  const RemovedAtEnd removed{path};
  const UniqueFile file = Opened(path, GENERIC_READ);
  ASSERT_TRUE(file);
  const struct {
    const char *name;
    CallFailure failure;
    const char *outcomes;  // of four calls: p passed on, f failed
    DWORD error;           // what a failed call sets
  } rows[] = {
      {"every call", Failing(SystemCall::kGetFileSize), "ffff", ERROR_ACCESS_DENIED},
      {"from the third call on", FailingFrom(SystemCall::kGetFileSize, 2), "ppff",
       ERROR_ACCESS_DENIED},
      {"the second call alone, with an error of its own",
       FailingOnce(SystemCall::kGetFileSize, 1, ERROR_DISK_FULL), "pfpp", ERROR_DISK_FULL},
      {"another call's failure", Failing(SystemCall::kReadFile), "pppp", 0},
      {"nothing", kNothingFails, "pppp", 0},
  };
  void *const real = TargetOf("GetFileSize");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    {
      InjectedCalls calls(ThisProgram(), {SystemCall::kGetFileSize});
      ASSERT_EQ(calls.missing(), "");
      EXPECT_NE(TargetOf("GetFileSize"), real) << "the import is not replaced";
      calls.Fail(row.failure);
      std::string outcomes;
      for (int call = 0; call < 4; ++call) {
        SetLastError(0xdeadbeef);
        const DWORD size = GetFileSize(file.get(), nullptr);
        const DWORD error = GetLastError();
        outcomes += size == 10 ? 'p' : 'f';
        if (size != 10) {
          EXPECT_EQ(size, INVALID_FILE_SIZE) << "call " << call;
          EXPECT_EQ(error, row.error) << "call " << call;
        }
      }
      EXPECT_EQ(outcomes, row.outcomes);
      EXPECT_EQ(calls.count(SystemCall::kGetFileSize), 4u);
    }
    EXPECT_EQ(TargetOf("GetFileSize"), real) << "the import is not put back";
  }
}

// The calls whose failure is more than a result: a short read reads one byte fewer and succeeds,
// a failing write writes half of what it was given, a failing close closes.
TEST(InjectedCalls, AnswerAsTheirRowsSay) {
  const std::string path = WriteScratchFile("injected-answers", "0123456789");
  const RemovedAtEnd removed{path};
  InjectedCalls calls(ThisProgram(),
                      {SystemCall::kReadFile, SystemCall::kWriteFile, SystemCall::kCloseHandle});
  ASSERT_EQ(calls.missing(), "");
  {
    const UniqueFile file = Opened(path, GENERIC_READ);
    ASSERT_TRUE(file);
    calls.Fail(ReadingShort(0));
    char bytes[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file.get(), bytes, 10, &read, nullptr));
    EXPECT_EQ(read, 9u);
    EXPECT_EQ(calls.first_read_size(), 10u);
    calls.Fail(FailingOnce(SystemCall::kReadFile, 0));
    SetLastError(0xdeadbeef);
    read = 99;
    EXPECT_FALSE(ReadFile(file.get(), bytes, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_READ_FAULT));
    EXPECT_EQ(read, 0u);
  }
  {
    const UniqueFile file = Opened(path, GENERIC_WRITE);
    ASSERT_TRUE(file);
    calls.Fail(Failing(SystemCall::kWriteFile));
    DWORD written = 99;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(WriteFile(file.get(), "abcdefghij", 10, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    calls.StopFailing();
  }
  EXPECT_EQ(ReadWholeFile(path), "abcde56789") << "half of the write, as a disk that fills";
  HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(closed, nullptr);
  calls.Fail(Failing(SystemCall::kCloseHandle));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  calls.StopFailing();
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(closed, &flags)) << "the failing close did not close";
}

}  // namespace
