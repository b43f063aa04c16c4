// What a call leaves behind: no handle on any path, and no copy of the password on the stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/faulting_view.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"

namespace {

const char kSecret[] = "Wx7-dead-stack-probe";
const wchar_t kWideSecret[] = L"Wx7-dead-stack-probe";

enum Path { kAccept, kReject, kMissingList, kEmptyList, kFault };

struct PathCase {
  const char *name;
  Path path;
  BOOLEAN verdict;
};

const PathCase kPaths[] = {
    {"accepted", kAccept, TRUE},
    {"refused", kReject, FALSE},
    {"list missing", kMissingList, TRUE},
    {"list empty", kEmptyList, TRUE},
    {"fault in the scan", kFault, TRUE},
};

// Screens the secret along one path; with leftovers, counts the copies the call left.
BOOLEAN ScreenAlong(Path path, size_t *leftovers = nullptr) {
  switch (path) {
    case kAccept: WriteWordList("other\nwords\n"); break;
    case kReject: WriteWordList(std::string("other\n") + kSecret + "\nwords\n"); break;
    case kMissingList: DeleteWordList(); break;
    case kEmptyList: WriteWordList(""); break;
    case kFault: WriteWordList(std::string(kFaultingViewSize, 'a')); break;
  }
  const FaultingViews views(LexsieveModule(), path == kFault);
  wchar_t exact[sizeof kWideSecret / sizeof kWideSecret[0] - 1];
  memcpy(exact, kWideSecret, sizeof exact);
  UNICODE_STRING password = {sizeof exact, sizeof exact, exact};
  size_t found = 0;
  BOOLEAN verdict = 2;
  ScrubDeadStack();
  found = LeftoversOfCall(PasswordFilterExport(), &password, kSecret, strlen(kSecret), &verdict);
  if (leftovers != nullptr) *leftovers = found;
  return verdict;
}

class Resources : public WordListTest {};

TEST_F(Resources, NoHandleIsLeftOnAnyPath) {
  EventLogRecorder recorder(LexsieveModule());
  for (const PathCase &row : kPaths) {
    SCOPED_TRACE(row.name);
    ScreenAlong(row.path);  // the first call may allocate what the system keeps for good
    const HandleSnapshot before = TakeHandleSnapshot();
    for (int call = 0; call < 5; ++call) EXPECT_EQ(ScreenAlong(row.path), row.verdict);
    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the calls";
  }
}

TEST_F(Resources, NoCopyOfThePasswordIsLeftOnTheStack) {
  EventLogRecorder recorder(LexsieveModule());
  for (const PathCase &row : kPaths) {
    SCOPED_TRACE(row.name);
    size_t leftovers = 0;
    EXPECT_EQ(ScreenAlong(row.path, &leftovers), row.verdict);
    EXPECT_EQ(leftovers, 0u) << "copies of the ANSI password found on the dead stack";
  }
}

// The look at the dead stack finds a copy where there is one.
__attribute__((noinline)) BOOLEAN NTAPI LeaveACopy(PUNICODE_STRING, PUNICODE_STRING,
                                                   PUNICODE_STRING, BOOLEAN) {
  volatile char copy[sizeof kSecret];
  for (size_t i = 0; i < sizeof kSecret; ++i) copy[i] = kSecret[i];
  return TRUE;
}

TEST_F(Resources, TheStackCheckFindsALeftCopy) {
  BOOLEAN verdict = 2;
  ScrubDeadStack();
  EXPECT_EQ(LeftoversOfCall(&LeaveACopy, nullptr, kSecret, strlen(kSecret), &verdict), 1u);
}

}  // namespace
