// The calls to the system that the tests make fail: one kit for the module's screening path, the
// package's and the verbs'. Each call is replaced in a module's import table (a module of this
// program, or the program itself, whose verbs' code is linked in) by a wrapper that counts it and
// passes it on, until the test says which of its calls fail. A failing call answers as the system
// does when it fails, its result and its last error, so that the code under test takes its own
// way out; what each one does is said beside it below.
#pragma once

#include <windows.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/import_patch.h"

enum class SystemCall {
  kGetSystemDirectoryA,  // reports a directory of the failure's directory_length, 0 fails
  kCreateFileA,          // INVALID_HANDLE_VALUE, error 5
  kCreateNewFileW,       // CreateFileW with CREATE_NEW, the new files a verb writes, as
                         // kCreateFileA; its other opens pass uncounted
  kGetFileSize,          // INVALID_FILE_SIZE, error 5
  kGetFileSizeEx,        // FALSE, error 5
  kReadFile,             // FALSE, nothing read, error 30; or, read short, one byte fewer
  kWriteFile,            // as a disk that fills: half of what was asked is written, FALSE
  kFlushFileBuffers,     // FALSE, error 1117
  kMoveFileExW,          // FALSE, error 5, nothing moved
  kCreateFileMappingA,   // null, error 8
  kMapViewOfFile,        // null, error 8
  kUnmapViewOfFile,      // unmaps, then reports FALSE, error 487: a failing release
  kCloseHandle,          // closes, then reports FALSE, error 6: a failing release
  kWideCharToMultiByte,  // 0, nothing written, error 87
  kNone,                 // no call: the number of them, and a failure of none
};

// Which calls of one kind fail, counted from 0 since the failure was set, and how.
struct CallFailure {
  SystemCall call;
  unsigned first;         // the first call that fails
  unsigned last;          // the last one that fails
  DWORD error;            // the error it sets; 0 for the call's own, above
  bool short_read;        // kReadFile: the failing read succeeds with one byte fewer
  UINT directory_length;  // kGetSystemDirectoryA: the length reported instead
  bool faults;            // the failing call faults (an access violation) instead of answering
};

// Every call of the kind fails.
constexpr CallFailure Failing(SystemCall call, DWORD error = 0) {
  return {call, 0, UINT_MAX, error, false, 0, false};
}
// The call numbered first (from 0) and every one after it fails.
constexpr CallFailure FailingFrom(SystemCall call, unsigned first, DWORD error = 0) {
  return {call, first, UINT_MAX, error, false, 0, false};
}
// Only the call numbered which (from 0) fails.
constexpr CallFailure FailingOnce(SystemCall call, unsigned which, DWORD error = 0) {
  return {call, which, which, error, false, 0, false};
}
// Only the read numbered which (from 0) comes back one byte short, and succeeds.
constexpr CallFailure ReadingShort(unsigned which) {
  return {SystemCall::kReadFile, which, which, 0, true, 0, false};
}
// GetSystemDirectoryA reports a directory of this length ("C:\ddd..."; the size it needs when it
// does not fit the buffer), or fails for 0.
constexpr CallFailure ReportingDirectory(UINT length) {
  return {SystemCall::kGetSystemDirectoryA, 0, UINT_MAX, 0, false, length, false};
}
// Only the call numbered which (from 0) faults, inside the code that made it: for a guard that
// must catch a fault in a call to the system.
constexpr CallFailure FaultingOnce(SystemCall call, unsigned which) {
  return {call, which, which, 0, false, 0, true};
}
constexpr CallFailure kNothingFails = {SystemCall::kNone, 0, UINT_MAX, 0, false, 0, false};

// One set of replaced calls at a time, for the object's life; the previous targets come back
// after, last one first.
class InjectedCalls {
 public:
  InjectedCalls(HMODULE module, std::initializer_list<SystemCall> calls)
      : InjectedCalls(module, calls.begin(), calls.size()) {}
  template <size_t N>
  InjectedCalls(HMODULE module, const SystemCall (&calls)[N]) : InjectedCalls(module, calls, N) {}
  InjectedCalls(HMODULE module, const SystemCall *calls, size_t count);
  ~InjectedCalls();
  InjectedCalls(const InjectedCalls &) = delete;
  InjectedCalls &operator=(const InjectedCalls &) = delete;

  // The names of the calls the module does not import, joined by spaces: empty when every one
  // is replaced.
  std::string missing() const;
  static const char *Name(SystemCall call);

  // From now on the failure holds, and every count starts again from 0.
  void Fail(const CallFailure &failure);
  // From now on nothing fails; the counts go on.
  void StopFailing();
  void ResetCounts();
  unsigned count(SystemCall call) const;
  // The buffer size the last GetSystemDirectoryA was given, and what the first ReadFile since
  // the counts started asked for.
  UINT directory_buffer_size() const;
  DWORD first_read_size() const;

 private:
  std::vector<ImportReplacement> table_;
  std::unique_ptr<ScopedImports> imports_;
};
