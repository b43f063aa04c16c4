// A fault while the password is converted or searched: the guard catches it, what the call held is
// released, the password is accepted, no event is written and the next call works normally.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/faulting_view.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/processor_registers.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"

namespace {

void *ExceptionChainHead() {
#if defined(__i386__)
  return reinterpret_cast<NT_TIB *>(NtCurrentTeb())->ExceptionList;
#else
  // x64 exceptions are table-based: there is no chain to restore. What the x64 guard must give
  // back is the caller's registers, which TheCallerGetsItsRegistersBack checks on both.
  return nullptr;
#endif
}

class Faults : public WordListTest {};

TEST_F(Faults, AFaultInTheScanReleasesEverythingAndAccepts) {
  WriteWordList(std::string(kFaultingViewSize, 'a'));
  EventLogRecorder recorder(LexsieveModule());
  const HandleSnapshot before = TakeHandleSnapshot();
  void *const chain = ExceptionChainHead();
  {
    const FaultingViews views(LexsieveModule());
    ASSERT_TRUE(views.installed());
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(Screen(L"aaaa"), TRUE) << "call " << call;
      EXPECT_EQ(views.last_unmapped(), views.last_mapped())
          << "the view is released by the handler";
    }
    EXPECT_EQ(views.maps(), 3);
    EXPECT_EQ(views.unmaps(), 3);
  }
  EXPECT_EQ(ExceptionChainHead(), chain) << "the handler chain is as it was";
  EXPECT_EQ(TakeHandleSnapshot(), before) << "the mapping and the file are closed";
  EXPECT_TRUE(recorder.events().empty()) << "a fault writes no event";

  WriteWordList("aaaa\n");
  EXPECT_EQ(Screen(L"aaaa"), FALSE) << "the next call works normally";
  EXPECT_EQ(Screen(L"bbbb"), TRUE);
}

TEST_F(Faults, AFaultReadingThePasswordAccepts) {
  WriteWordList("\r\nanything\r\n");
  // GoogleTest's trace lock makes its own handle on first use: before the snapshot, not after.
  SCOPED_TRACE("a password that cannot be read");
  EventLogRecorder recorder(LexsieveModule());
  const HandleSnapshot before = TakeHandleSnapshot();
  void *const chain = ExceptionChainHead();
  struct Row {
    const char *name;
    UNICODE_STRING *password;
  };
  UNICODE_STRING unreadable = {20, 20, reinterpret_cast<PWSTR>(16)};
  UNICODE_STRING freed = {8, 8, nullptr};
  freed.Buffer = static_cast<PWSTR>(VirtualAlloc(nullptr, kPage, MEM_COMMIT, PAGE_READWRITE));
  VirtualFree(freed.Buffer, 0, MEM_RELEASE);
  const Row rows[] = {
      {"no password at all", nullptr},
      {"a buffer at an unmapped address", &unreadable},
      {"a buffer already released", &freed},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PasswordFilterExport()(nullptr, nullptr, row.password, FALSE), TRUE);
    EXPECT_EQ(ExceptionChainHead(), chain);
  }
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_EQ(TakeHandleSnapshot(), before);
  EXPECT_EQ(Screen(L"anything"), FALSE) << "the next call works normally";
}

// The unwinding that ends a fault restores the registers the caller keeps, as a normal return
// does: the LSA goes on with them.
TEST_F(Faults, TheCallerGetsItsRegistersBack) {
  EventLogRecorder recorder(LexsieveModule());
  wchar_t listed[] = L"aaaa";
  UNICODE_STRING readable = {8, 8, listed};
  UNICODE_STRING unreadable = {20, 20, reinterpret_cast<PWSTR>(16)};
  struct Row {
    const char *name;
    bool faulting_view;
    UNICODE_STRING *password;
    BOOLEAN verdict;
  };
  const Row rows[] = {
      {"refused, no fault", false, &readable, FALSE},
      {"a fault in the scan", true, &readable, TRUE},
      {"a fault reading the password", false, &unreadable, TRUE},
      {"no password at all", false, nullptr, TRUE},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    WriteWordList(row.faulting_view ? std::string(kFaultingViewSize, 'a') : "aaaa\n");
    const FaultingViews views(LexsieveModule(), row.faulting_view);
    BOOLEAN verdict = 2;
    EXPECT_EQ(RegistersChangedByCall(PasswordFilterExport(), row.password, &verdict), "")
        << "registers that came back changed";
    EXPECT_EQ(verdict, row.verdict);
    EXPECT_EQ(views.maps(), row.faulting_view ? 1 : 0) << "the faulting view was used";
  }
}

TEST(RegisterCheck, SeesAChangedRegister) {
  BOOLEAN verdict = 2;
  const std::string changed = RegistersChangedByCall(&ChangeKeptRegisters, nullptr, &verdict);
#if defined(__x86_64__)
  EXPECT_EQ(changed, "rbx xmm7");
#else
  EXPECT_EQ(changed, "ebx");
#endif
  EXPECT_EQ(verdict, TRUE);
}

}  // namespace
