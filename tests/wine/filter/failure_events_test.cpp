// An unusable word list accepts the password and writes one error event per call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/wine/support/event_checks.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/owners.h"

namespace {

// A system directory of the given length, "C:\ddd...", as the kit's GetSystemDirectoryA reports it.
std::string LongDirectory(UINT length) { return "C:\\" + std::string(length - 3, 'd'); }

enum ListState { kMissing, kEmpty, kUsable };

struct FailureCase {
  const char *name;
  ListState list;
  CallFailure failure;  // a KERNEL32 import made to fail, or none
  DWORD identifier;
};

const FailureCase kFailures[] = {
    {"no allwords in the system directory", kMissing, kNothingFails, 1},
    {"allwords of 0 bytes", kEmpty, kNothingFails, 2},
    {"the mapping object cannot be created", kUsable, Failing(SystemCall::kCreateFileMappingA), 3},
    {"the view cannot be mapped", kUsable, Failing(SystemCall::kMapViewOfFile), 4},
    // The answer when the directory does not fit the buffer at all: the size it would need.
    {"a system directory longer than the buffer", kUsable, ReportingDirectory(299), 1},
    // A size that is not known cannot bound the scan: the list counts as empty.
    {"the size query fails", kUsable, Failing(SystemCall::kGetFileSize), 2},
};

void PrepareList(ListState state) {
  if (state == kMissing) DeleteWordList();
  if (state == kEmpty) WriteWordList("");
  if (state == kUsable) WriteWordList("\r\nlisted\r\n");
}

class FailureEvents : public WordListTest {};

TEST_F(FailureEvents, EachFailureWritesItsEventOncePerCallAndAccepts) {
  for (const FailureCase &row : kFailures) {
    SCOPED_TRACE(row.name);
    PrepareList(row.list);
    const bool refusing = row.failure.call != SystemCall::kNone;
    InjectedCalls failing(LexsieveModule(), &row.failure.call, refusing ? 1 : 0);
    ASSERT_EQ(failing.missing(), "");
    failing.Fail(row.failure);
    EventLogRecorder recorder(LexsieveModule());
    const HandleSnapshot before = TakeHandleSnapshot();

    for (int call = 0; call < 10; ++call) {
      EXPECT_EQ(Screen(L"listed"), TRUE) << "call " << call;
      EXPECT_EQ(Screen(L""), TRUE) << "call " << call;
    }

    EXPECT_EQ(TakeHandleSnapshot(), before) << "a handle leaked";
    ExpectOneErrorEventPerCall(recorder, 20, "Verbwarden", row.identifier);
  }
}

TEST_F(FailureEvents, ASourceThatCannotBeRegisteredChangesNothing) {
  DeleteWordList();
  EventLogRecorder recorder(LexsieveModule(), /*refuse_registration=*/true);
  const HandleSnapshot before = TakeHandleSnapshot();
  EXPECT_EQ(Screen(L"anything"), TRUE);
  EXPECT_EQ(recorder.registrations().size(), 1u);
  EXPECT_TRUE(recorder.events().empty()) << "nothing to report through";
  EXPECT_TRUE(recorder.deregistrations().empty()) << "nothing to release";
  EXPECT_EQ(TakeHandleSnapshot(), before);
}

// The path to the list is built in 260 bytes: a directory of 250 characters leaves just room for
// "\allwords" and its zero, one of 251 does not, and the list in it counts as not found.
TEST_F(FailureEvents, ASystemDirectoryTooLongForThePathIsNotUsed) {
  struct Row {
    UINT length;
    BOOLEAN verdict;
    std::vector<DWORD> events;
  };
  const Row rows[] = {{250, FALSE, {}}, {251, TRUE, {1}}};
  for (const Row &row : rows) {
    SCOPED_TRACE("a directory of " + std::to_string(row.length) + " characters");
    const std::string directory = LongDirectory(row.length);
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    const RemovedAtEnd removed{directory, directory + "\\allwords"};
    ASSERT_TRUE(WriteWholeFile(directory + "\\allwords", "listed\n"));

    EventLogRecorder recorder(LexsieveModule());
    {
      InjectedCalls directory_call(LexsieveModule(), {SystemCall::kGetSystemDirectoryA});
      ASSERT_EQ(directory_call.missing(), "");
      directory_call.Fail(ReportingDirectory(row.length));
      EXPECT_EQ(Screen(L"listed"), row.verdict);
    }
    EXPECT_EQ(recorder.identifiers(), row.events);
  }
}

// Lists that a 32-bit process cannot map whole, made as sparse files with a line at the start and
// one at the end. Wine creates the mapping object and fails the view; Windows may already refuse
// the mapping object (event 3). A 64-bit process maps them whole and searches them.
TEST_F(FailureEvents, ListsPastWhatA32BitViewHolds) {
  struct Row {
    const char *name;
    ULONGLONG size;
    const wchar_t *searched_line;  // the line the x64 module finds
  };
  const Row rows[] = {
      {"3 GiB", 3ull << 30, L"last"},
      {"all bits set, a real size and not a failed query", 0xFFFFFFFFull, L"last"},
      {"past 4 GiB, of which only the low 32 bits are read", (4ull << 30) + 10, L"first"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteLargeFile(WordListPath(), row.size, "first\n", "\nlast"));
    EventLogRecorder recorder(LexsieveModule());
    const HandleSnapshot before = TakeHandleSnapshot();
    if (sizeof(void *) == 4) {
      EXPECT_EQ(Screen(L"first"), TRUE);
      EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{4});
    } else {
      // x64: the view holds the whole list; the last line runs to the end of the scanned bytes.
      EXPECT_EQ(Screen(row.searched_line), FALSE) << "the line the scan reaches";
      EXPECT_EQ(Screen(L"absent"), TRUE) << "a scan to the end, which stops there";
      EXPECT_TRUE(recorder.identifiers().empty()) << "a mapped list writes no event";
    }
    EXPECT_EQ(TakeHandleSnapshot(), before);
  }
}

// A list that another program holds open for writing cannot be opened with read sharing.
TEST_F(FailureEvents, AListHeldOpenForWritingCountsAsNotFound) {
  WriteWordList("held\n");
  UniqueFile writer(CreateFileA(WordListPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  {
    EventLogRecorder recorder(LexsieveModule());
    EXPECT_EQ(Screen(L"held"), TRUE);
    EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{1});
  }
  writer.reset();
  EXPECT_EQ(Screen(L"held"), FALSE) << "usable again once the writer is gone";
}

// Wine's event log is a stub: through the real calls nothing can be read back, so this only shows
// that the real path registers, reports and releases without a fault or a leaked handle.
TEST_F(FailureEvents, TheRealEventLogPathLeavesNothingBehind) {
  DeleteWordList();
  const HandleSnapshot before = TakeHandleSnapshot();
  for (int call = 0; call < 5; ++call) EXPECT_EQ(Screen(L"anything"), TRUE);
  EXPECT_EQ(TakeHandleSnapshot(), before);
}

}  // namespace
