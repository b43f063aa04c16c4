// Each system call of the screening path made to fail in turn, through the module's import
// table: the password is accepted, the one event of that failure is written (or, for the event
// log's own calls, nothing else happens), the calls after the failing one are not made, and no
// handle is left open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"

namespace {

// The file calls in the order the module makes them. Every one is replaced for the whole test by
// the kit's wrapper, which counts it and passes it on, unless it is the one made to fail.
const SystemCall kFileCalls[] = {SystemCall::kGetSystemDirectoryA, SystemCall::kCreateFileA,
                                 SystemCall::kGetFileSize, SystemCall::kCreateFileMappingA,
                                 SystemCall::kMapViewOfFile};
const size_t kFileCallCount = sizeof kFileCalls / sizeof kFileCalls[0];

enum EventLogFailure { kEventLogWorks, kRegistrationFails, kReportFails };

struct InjectionCase {
  const char *name;
  CallFailure failure;
  EventLogFailure event_log;
  bool list_present;
  DWORD identifier;                // the event written, or 0 for none
  unsigned calls[kFileCallCount];  // how often each file call is made
};

// A directory too long to take "\allwords" within the 260-byte path is not tried at all (the
// lengths around the limit are tested with real directories beside the failure events).
const InjectionCase kInjections[] = {
    {"GetSystemDirectoryA fails", ReportingDirectory(0), kEventLogWorks, true, 1, {1, 0, 0, 0, 0}},
    {"GetSystemDirectoryA needs more than 260 bytes",
     ReportingDirectory(300),
     kEventLogWorks,
     true,
     1,
     {1, 0, 0, 0, 0}},
    {"a system directory too long to add \\allwords",
     ReportingDirectory(251),
     kEventLogWorks,
     true,
     1,
     {1, 0, 0, 0, 0}},
    {"CreateFileA fails", Failing(SystemCall::kCreateFileA), kEventLogWorks, true, 1,
     {1, 1, 0, 0, 0}},
    {"GetFileSize fails: the size is unknown, as for an empty list",
     Failing(SystemCall::kGetFileSize),
     kEventLogWorks,
     true,
     2,
     {1, 1, 1, 0, 0}},
    {"CreateFileMappingA fails", Failing(SystemCall::kCreateFileMappingA), kEventLogWorks, true, 3,
     {1, 1, 1, 1, 0}},
    {"MapViewOfFile fails", Failing(SystemCall::kMapViewOfFile), kEventLogWorks, true, 4,
     {1, 1, 1, 1, 1}},
    {"RegisterEventSourceA fails", kNothingFails, kRegistrationFails, false, 0, {1, 1, 0, 0, 0}},
    {"ReportEventA fails", kNothingFails, kReportFails, false, 1, {1, 1, 0, 0, 0}},
};

class InjectedFailures : public WordListTest {};

TEST_F(InjectedFailures, EachFailingCallAcceptsWritesItsEventAndLeaksNothing) {
  InjectedCalls calls(LexsieveModule(), kFileCalls);
  ASSERT_EQ(calls.missing(), "") << "calls the module does not import";
  int injected = 0;
  for (const InjectionCase &row : kInjections) {
    SCOPED_TRACE(row.name);
    if (row.list_present) {
      WriteWordList("\r\nlisted\r\n");
    } else {
      DeleteWordList();
    }
    EventLogRecorder recorder(LexsieveModule(), row.event_log == kRegistrationFails);
    if (row.event_log == kReportFails) recorder.RefuseReports();
    const HandleSnapshot before = TakeHandleSnapshot();
    calls.Fail(row.failure);

    EXPECT_EQ(Screen(L"listed"), TRUE);
    calls.StopFailing();
    ++injected;

    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the call";
    const std::vector<DWORD> expected_events =
        row.identifier ? std::vector<DWORD>{row.identifier} : std::vector<DWORD>{};
    EXPECT_EQ(recorder.identifiers(), expected_events);
    for (size_t call = 0; call < kFileCallCount; ++call) {
      EXPECT_EQ(calls.count(kFileCalls[call]), row.calls[call])
          << InjectedCalls::Name(kFileCalls[call]) << " calls";
    }
    EXPECT_EQ(calls.directory_buffer_size(), 260u) << "GetSystemDirectoryA buffer size";
    // A source that was registered is released, whether or not the report went through.
    const size_t registered =
        row.event_log == kRegistrationFails ? 0 : recorder.registrations().size();
    EXPECT_EQ(recorder.deregistrations().size(), registered);
  }
  std::printf("%d failures injected into the screening path\n", injected);

  // With nothing failing, the same wrappers pass every call on and the list refuses again.
  WriteWordList("\r\nlisted\r\n");
  EXPECT_EQ(Screen(L"listed"), FALSE);
}

// The releases' results are not examined: one that reports a failure must not keep the module
// from making the others, nor change the verdict. The kit's releases release for real and then
// report the failure.
TEST_F(InjectedFailures, AFailingReleaseChangesNothingElse) {
  struct Row {
    SystemCall call;
    unsigned calls_per_screening;
  };
  const Row rows[] = {
      {SystemCall::kUnmapViewOfFile, 1},
      {SystemCall::kCloseHandle, 2},  // mapping, then file
  };
  WriteWordList("\r\nlisted\r\n");
  EventLogRecorder recorder(LexsieveModule());
  for (const Row &row : rows) {
    const char *function = InjectedCalls::Name(row.call);
    SCOPED_TRACE(std::string(function) + " fails");
    InjectedCalls failing(LexsieveModule(), {row.call});
    ASSERT_EQ(failing.missing(), "");
    failing.Fail(Failing(row.call));
    const HandleSnapshot before = TakeHandleSnapshot();
    EXPECT_EQ(Screen(L"listed"), FALSE);
    EXPECT_EQ(Screen(L"other"), TRUE);
    EXPECT_EQ(failing.count(row.call), 2 * row.calls_per_screening) << function << " calls";
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a release after the failing one was skipped";
  }
  EXPECT_TRUE(recorder.events().empty()) << "a failing release is not an unusable list";
}

// The conversion's result is not examined, and the buffer is zeroed before it: a conversion that
// fails and writes nothing leaves the empty password, which a list with CR LF ends refuses.
TEST_F(InjectedFailures, AFailedConversionIsSearchedAsTheEmptyPassword) {
  InjectedCalls failing(LexsieveModule(), {SystemCall::kWideCharToMultiByte});
  ASSERT_EQ(failing.missing(), "");
  failing.Fail(Failing(SystemCall::kWideCharToMultiByte));
  EventLogRecorder recorder(LexsieveModule());
  WriteWordList("listed\n");
  EXPECT_EQ(Screen(L"listed"), TRUE) << "LF ends and no blank line: the empty password passes";
  WriteWordList("listed\r\n");
  EXPECT_EQ(Screen(L"anything"), FALSE) << "CR LF ends hold empty lines";
  EXPECT_TRUE(recorder.events().empty());
}

}  // namespace
