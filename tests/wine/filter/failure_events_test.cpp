// An unusable word list accepts the password and writes one error event per call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/wine/support/event_checks.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"

namespace {

HANDLE WINAPI RefuseMapping(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCSTR) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

LPVOID WINAPI RefuseView(HANDLE, DWORD, DWORD, DWORD, SIZE_T) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// A system directory of the given length, "C:\ddd...", as GetSystemDirectoryA reports it.
UINT long_directory_length = 0;

std::string LongDirectory(UINT length) { return "C:\\" + std::string(length - 3, 'd'); }

UINT WINAPI LongSystemDirectory(LPSTR buffer, UINT size) {
  const std::string directory = LongDirectory(long_directory_length);
  if (size <= directory.size()) return UINT(directory.size() + 1);
  memcpy(buffer, directory.c_str(), directory.size() + 1);
  return UINT(directory.size());
}

// The answer when the directory does not fit the buffer at all: the size it would need.
UINT WINAPI OversizedSystemDirectory(LPSTR, UINT) { return 300; }

DWORD WINAPI FailingSizeQuery(HANDLE, LPDWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_FILE_SIZE;
}

enum ListState { kMissing, kEmpty, kUsable };

struct FailureCase {
  const char *name;
  ListState list;
  const char *refused_call;  // a KERNEL32 import made to fail, or null
  void *replacement;
  DWORD identifier;
};

const FailureCase kFailures[] = {
    {"no allwords in the system directory", kMissing, nullptr, nullptr, 1},
    {"allwords of 0 bytes", kEmpty, nullptr, nullptr, 2},
    {"the mapping object cannot be created", kUsable, "CreateFileMappingA",
     reinterpret_cast<void *>(&RefuseMapping), 3},
    {"the view cannot be mapped", kUsable, "MapViewOfFile", reinterpret_cast<void *>(&RefuseView),
     4},
    {"a system directory longer than the buffer", kUsable, "GetSystemDirectoryA",
     reinterpret_cast<void *>(&OversizedSystemDirectory), 1},
    // A size that is not known cannot bound the scan: the list counts as empty.
    {"the size query fails", kUsable, "GetFileSize", reinterpret_cast<void *>(&FailingSizeQuery),
     2},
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
    ScopedImport failing(LexsieveModule(), "KERNEL32.dll", row.refused_call ? row.refused_call : "",
                         row.replacement);
    if (row.refused_call != nullptr) ASSERT_TRUE(failing.installed()) << row.refused_call;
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
    ASSERT_TRUE(WriteWholeFile(directory + "\\allwords", "listed\n"));

    long_directory_length = row.length;
    EventLogRecorder recorder(LexsieveModule());
    {
      ScopedImport directory_call(LexsieveModule(), "KERNEL32.dll", "GetSystemDirectoryA",
                                  reinterpret_cast<void *>(&LongSystemDirectory));
      ASSERT_TRUE(directory_call.installed());
      EXPECT_EQ(Screen(L"listed"), row.verdict);
    }
    EXPECT_EQ(recorder.identifiers(), row.events);
    DeleteFileA((directory + "\\allwords").c_str());
    RemoveDirectoryA(directory.c_str());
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
