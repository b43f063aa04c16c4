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
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/system_directory_fake.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/import_patch.h"

namespace {

// The file calls in the order the module makes them. Every one is replaced for the whole test by
// a wrapper that counts it and passes it on, unless it is the one made to fail.
enum FileCall {
  kGetSystemDirectory,
  kCreateFile,
  kGetFileSize,
  kCreateFileMapping,
  kMapView,
  kFileCalls
};

struct Injection {
  FileCall failing = kFileCalls;  // none
  UINT directory_length = 0;      // for GetSystemDirectoryA: 0 fails, else the length it reports
  int calls[kFileCalls] = {};
  UINT directory_buffer_size = 0;
  void *real[kFileCalls] = {};
} injection;

template <typename Function>
Function Real(FileCall call) {
  return reinterpret_cast<Function>(injection.real[call]);
}

UINT WINAPI InjectGetSystemDirectoryA(LPSTR buffer, UINT size) {
  ++injection.calls[kGetSystemDirectory];
  injection.directory_buffer_size = size;
  if (injection.failing != kGetSystemDirectory) {
    return Real<UINT(WINAPI *)(LPSTR, UINT)>(kGetSystemDirectory)(buffer, size);
  }
  return FakeSystemDirectoryA(buffer, size, injection.directory_length);
}

HANDLE WINAPI InjectCreateFileA(LPCSTR path, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD attributes,
                                HANDLE model) {
  ++injection.calls[kCreateFile];
  if (injection.failing == kCreateFile) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return Real<decltype(&CreateFileA)>(kCreateFile)(path, access, share, security, disposition,
                                                   attributes, model);
}

DWORD WINAPI InjectGetFileSize(HANDLE file, LPDWORD high) {
  ++injection.calls[kGetFileSize];
  if (injection.failing == kGetFileSize) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_SIZE;
  }
  return Real<decltype(&GetFileSize)>(kGetFileSize)(file, high);
}

HANDLE WINAPI InjectCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security,
                                       DWORD protection, DWORD high, DWORD low, LPCSTR name) {
  ++injection.calls[kCreateFileMapping];
  if (injection.failing == kCreateFileMapping) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return Real<decltype(&CreateFileMappingA)>(kCreateFileMapping)(file, security, protection, high,
                                                                 low, name);
}

LPVOID WINAPI InjectMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low,
                                  SIZE_T bytes) {
  ++injection.calls[kMapView];
  if (injection.failing == kMapView) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return Real<decltype(&MapViewOfFile)>(kMapView)(mapping, access, high, low, bytes);
}

enum EventLogFailure { kEventLogWorks, kRegistrationFails, kReportFails };

struct InjectionCase {
  const char *name;
  FileCall failing;
  UINT directory_length;
  EventLogFailure event_log;
  bool list_present;
  DWORD identifier;       // the event written, or 0 for none
  int calls[kFileCalls];  // how often each file call is made
};

// A directory too long to take "\allwords" within the 260-byte path is not tried at all (the
// lengths around the limit are tested with real directories beside the failure events).
const InjectionCase kInjections[] = {
    {"GetSystemDirectoryA fails", kGetSystemDirectory, 0, kEventLogWorks, true, 1, {1, 0, 0, 0, 0}},
    {"GetSystemDirectoryA needs more than 260 bytes",
     kGetSystemDirectory,
     300,
     kEventLogWorks,
     true,
     1,
     {1, 0, 0, 0, 0}},
    {"a system directory too long to add \\allwords",
     kGetSystemDirectory,
     251,
     kEventLogWorks,
     true,
     1,
     {1, 0, 0, 0, 0}},
    {"CreateFileA fails", kCreateFile, 0, kEventLogWorks, true, 1, {1, 1, 0, 0, 0}},
    {"GetFileSize fails: the size is unknown, as for an empty list",
     kGetFileSize,
     0,
     kEventLogWorks,
     true,
     2,
     {1, 1, 1, 0, 0}},
    {"CreateFileMappingA fails", kCreateFileMapping, 0, kEventLogWorks, true, 3, {1, 1, 1, 1, 0}},
    {"MapViewOfFile fails", kMapView, 0, kEventLogWorks, true, 4, {1, 1, 1, 1, 1}},
    {"RegisterEventSourceA fails", kFileCalls, 0, kRegistrationFails, false, 0, {1, 1, 0, 0, 0}},
    {"ReportEventA fails", kFileCalls, 0, kReportFails, false, 1, {1, 1, 0, 0, 0}},
};

// In the order of FileCall.
const ImportReplacement kFileCallWrappers[kFileCalls] = {
    {"KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void *>(&InjectGetSystemDirectoryA)},
    {"KERNEL32.dll", "CreateFileA", reinterpret_cast<void *>(&InjectCreateFileA)},
    {"KERNEL32.dll", "GetFileSize", reinterpret_cast<void *>(&InjectGetFileSize)},
    {"KERNEL32.dll", "CreateFileMappingA", reinterpret_cast<void *>(&InjectCreateFileMappingA)},
    {"KERNEL32.dll", "MapViewOfFile", reinterpret_cast<void *>(&InjectMapViewOfFile)},
};

class InjectedFailures : public WordListTest {};

TEST_F(InjectedFailures, EachFailingCallAcceptsWritesItsEventAndLeaksNothing) {
  const ScopedImports wrappers(LexsieveModule(), kFileCallWrappers);
  for (int call = 0; call < kFileCalls; ++call) {
    ASSERT_NE(wrappers.previous(call), nullptr) << kFileCallWrappers[call].function;
    injection.real[call] = wrappers.previous(call);
  }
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
    injection.failing = row.failing;
    injection.directory_length = row.directory_length;
    for (int &count : injection.calls) count = 0;
    injection.directory_buffer_size = 0;

    EXPECT_EQ(Screen(L"listed"), TRUE);
    injection.failing = kFileCalls;
    ++injected;

    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the call";
    const std::vector<DWORD> expected_events =
        row.identifier ? std::vector<DWORD>{row.identifier} : std::vector<DWORD>{};
    EXPECT_EQ(recorder.identifiers(), expected_events);
    for (int call = 0; call < kFileCalls; ++call) {
      EXPECT_EQ(injection.calls[call], row.calls[call])
          << kFileCallWrappers[call].function << " calls";
    }
    EXPECT_EQ(injection.directory_buffer_size, 260u) << "GetSystemDirectoryA buffer size";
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
// from making the others, nor change the verdict. The replacements release for real and then
// report the failure.
struct ReleaseFailure {
  void *real = nullptr;
  int calls = 0;
} release;

BOOL WINAPI ReleaseThenFailUnmap(LPCVOID view) {
  ++release.calls;
  reinterpret_cast<decltype(&UnmapViewOfFile)>(release.real)(view);
  SetLastError(ERROR_INVALID_ADDRESS);
  return FALSE;
}

BOOL WINAPI ReleaseThenFailClose(HANDLE handle) {
  ++release.calls;
  reinterpret_cast<decltype(&CloseHandle)>(release.real)(handle);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

TEST_F(InjectedFailures, AFailingReleaseChangesNothingElse) {
  struct Row {
    const char *function;
    void *replacement;
    int calls_per_screening;
  };
  const Row rows[] = {
      {"UnmapViewOfFile", reinterpret_cast<void *>(&ReleaseThenFailUnmap), 1},
      {"CloseHandle", reinterpret_cast<void *>(&ReleaseThenFailClose), 2},  // mapping, then file
  };
  WriteWordList("\r\nlisted\r\n");
  EventLogRecorder recorder(LexsieveModule());
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.function) + " fails");
    ScopedImport failing(LexsieveModule(), "KERNEL32.dll", row.function, row.replacement);
    ASSERT_TRUE(failing.installed());
    release = ReleaseFailure();
    release.real = failing.previous();
    const HandleSnapshot before = TakeHandleSnapshot();
    EXPECT_EQ(Screen(L"listed"), FALSE);
    EXPECT_EQ(Screen(L"other"), TRUE);
    EXPECT_EQ(release.calls, 2 * row.calls_per_screening) << row.function << " calls";
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a release after the failing one was skipped";
  }
  EXPECT_TRUE(recorder.events().empty()) << "a failing release is not an unusable list";
}

// The conversion's result is not examined, and the buffer is zeroed before it: a conversion that
// fails and writes nothing leaves the empty password, which a list with CR LF ends refuses.
int WINAPI FailConversion(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

TEST_F(InjectedFailures, AFailedConversionIsSearchedAsTheEmptyPassword) {
  ScopedImport failing(LexsieveModule(), "KERNEL32.dll", "WideCharToMultiByte",
                       reinterpret_cast<void *>(&FailConversion));
  ASSERT_TRUE(failing.installed());
  EventLogRecorder recorder(LexsieveModule());
  WriteWordList("listed\n");
  EXPECT_EQ(Screen(L"listed"), TRUE) << "LF ends and no blank line: the empty password passes";
  WriteWordList("listed\r\n");
  EXPECT_EQ(Screen(L"anything"), FALSE) << "CR LF ends hold empty lines";
  EXPECT_TRUE(recorder.events().empty());
}

}  // namespace
