// An unusable word list accepts the password and writes one error event per call.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/import_patch.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"

namespace {

HANDLE WINAPI RefuseMapping(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCSTR) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

LPVOID WINAPI RefuseView(HANDLE, DWORD, DWORD, DWORD, SIZE_T) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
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
};

void PrepareList(ListState state) {
  if (state == kMissing) DeleteWordList();
  if (state == kEmpty) WriteWordList("");
  if (state == kUsable) WriteWordList("\r\nlisted\r\n");
}

class FailureEvents : public testing::Test {
 protected:
  void TearDown() override { DeleteWordList(); }
};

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

    EXPECT_TRUE(before == TakeHandleSnapshot()) << "a handle leaked";
    const std::vector<ReportedEvent> events = recorder.events();
    const std::vector<SourceRegistration> sources = recorder.registrations();
    const std::vector<HANDLE> released = recorder.deregistrations();
    ASSERT_EQ(events.size(), 20u) << "one event per call";
    ASSERT_EQ(sources.size(), 20u) << "the source is registered for each event";
    ASSERT_EQ(released.size(), 20u) << "and released after it";
    for (size_t i = 0; i < events.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i));
      EXPECT_TRUE(sources[i].server_is_null) << "the local computer";
      EXPECT_EQ(sources[i].source, "Verbwarden");
      EXPECT_EQ(events[i].source, sources[i].returned);
      EXPECT_EQ(events[i].type, EVENTLOG_ERROR_TYPE);
      EXPECT_EQ(events[i].category, 0);
      EXPECT_EQ(events[i].identifier, row.identifier);
      EXPECT_TRUE(events[i].sid_is_null);
      EXPECT_EQ(events[i].string_count, 0);
      EXPECT_TRUE(events[i].strings_is_null);
      EXPECT_EQ(events[i].data_size, 0u);
      EXPECT_TRUE(events[i].data_is_null);
      EXPECT_EQ(released[i], sources[i].returned);
    }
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
  EXPECT_TRUE(before == TakeHandleSnapshot());
}

// A list that another program holds open for writing cannot be opened with read sharing.
TEST_F(FailureEvents, AListHeldOpenForWritingCountsAsNotFound) {
  WriteWordList("held\n");
  HANDLE writer = CreateFileA(WordListPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  {
    EventLogRecorder recorder(LexsieveModule());
    EXPECT_EQ(Screen(L"held"), TRUE);
    EXPECT_EQ(recorder.identifiers(), std::vector<DWORD>{1});
  }
  CloseHandle(writer);
  EXPECT_EQ(Screen(L"held"), FALSE) << "usable again once the writer is gone";
}

// Wine's event log is a stub: through the real calls nothing can be read back, so this only shows
// that the real path registers, reports and releases without a fault or a leaked handle.
TEST_F(FailureEvents, TheRealEventLogPathLeavesNothingBehind) {
  DeleteWordList();
  const HandleSnapshot before = TakeHandleSnapshot();
  for (int call = 0; call < 5; ++call) EXPECT_EQ(Screen(L"anything"), TRUE);
  EXPECT_TRUE(before == TakeHandleSnapshot());
}

}  // namespace
