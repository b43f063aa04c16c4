/*
 * Stands between a module and the system: each wrapper asks Fails whether this call is to fail,
 * then passes it to the saved target or gives the failing answer. The wrappers are plain functions
 * with no object to consult, so they share the one record, injection, with InjectedCalls. The
 * constructor builds the import table from kRows, installs it and saves the previous targets; Fail
 * then sets the failure and restarts the counts before the code under test runs. The real targets,
 * the counts and kRows are all indexed by the value of SystemCall, so the three must keep its
 * order.
 */
#include "tests/wine/support/injected_calls.h"

#include <atomic>
#include <cstdlib>

#include "tests/wine/support/system_directory_fake.h"

namespace {

// kNone comes last in the enum, so its value, 14, is the number of real calls. It is no valid
// index into the arrays of this size.
const size_t kCalls = size_t(SystemCall::kNone);

// What the wrappers share with the test: one set of replaced calls at a time.
struct Injection {
  // Null for a call outside the current set, or one the module does not import.
  void *real[kCalls] = {};
  // Atomic, as the code under test may call from several threads. The failure below is a plain
  // struct, so it must be changed while no other thread is inside a wrapper.
  std::atomic<unsigned> counts[kCalls] = {};
  CallFailure failure = kNothingFails;
  std::atomic<UINT> directory_buffer_size{0};
  std::atomic<DWORD> first_read_size{0};
  bool in_use = false;
} injection;

size_t Row(SystemCall call) { return size_t(call); }

struct CallRow {
  const char *function;
  void *wrapper;
  DWORD error;  // what a failure sets unless the test names another
};
// Declared ahead of its definition because the two need each other: Fails reads the error column,
// and the table holds the addresses of wrappers that call Fails.
extern const CallRow kRows[kCalls];

// Counts the call, and tells whether it fails and with which error.
bool Fails(SystemCall call, DWORD *error, unsigned *number = nullptr) {
  // Counted before the failure is looked at, so calls that pass count too. The atomic increment
  // gives each call its own number, from 0, even when threads race.
  const unsigned made = injection.counts[Row(call)]++;
  if (number != nullptr) *number = made;
  const CallFailure &failure = injection.failure;
  // Both bounds are included: with first and last at 1, call 0 passes, call 1 fails and call 2
  // passes. Under kNothingFails the kind is kNone, which no wrapper asks about.
  if (failure.call != call || made < failure.first || made > failure.last) return false;
  // Raises the access violation on the thread and inside the call of the code under test; volatile
  // keeps the compiler from dropping the store.
  if (failure.faults) *static_cast<volatile int *>(nullptr) = 1;
  *error = failure.error != 0 ? failure.error : kRows[Row(call)].error;
  // The error is written on this path alone, so wrappers use it only after true.
  return true;
}

// The second argument lends its type and is not called: &GetFileSize gives the signature and
// calling convention to cast the saved pointer to. Calling the function by name instead could lead
// back into the wrapper when the patched module is this program.
template <typename Function>
Function *Real(SystemCall call, Function *) {
  return reinterpret_cast<Function *>(injection.real[Row(call)]);
}

UINT WINAPI InjectedGetSystemDirectoryA(LPSTR buffer, UINT size) {
  // Noted before the outcome is known, so a failing call leaves its size as well.
  injection.directory_buffer_size = size;
  DWORD error = 0;
  if (!Fails(SystemCall::kGetSystemDirectoryA, &error)) {
    return Real(SystemCall::kGetSystemDirectoryA, &GetSystemDirectoryA)(buffer, size);
  }
  // The error goes unused here: the fake is handed the failure's directory_length, which Failing
  // leaves at 0.
  return FakeSystemDirectoryA(buffer, size, injection.failure.directory_length);
}

HANDLE WINAPI InjectedCreateFileA(LPCSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                  DWORD attributes, HANDLE model) {
  DWORD error = 0;
  if (Fails(SystemCall::kCreateFileA, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return Real(SystemCall::kCreateFileA, &CreateFileA)(path, access, share, security, disposition,
                                                      attributes, model);
}

HANDLE WINAPI InjectedCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                  DWORD attributes, HANDLE model) {
  DWORD error = 0;
  // The disposition is tested first, so other opens take no number: in the order existing, new,
  // existing, new, the new files are calls 0 and 1.
  if (disposition == CREATE_NEW && Fails(SystemCall::kCreateNewFileW, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return Real(SystemCall::kCreateNewFileW, &CreateFileW)(path, access, share, security, disposition,
                                                         attributes, model);
}

DWORD WINAPI InjectedGetFileSize(HANDLE file, LPDWORD high) {
  DWORD error = 0;
  if (Fails(SystemCall::kGetFileSize, &error)) {
    SetLastError(error);
    return INVALID_FILE_SIZE;
  }
  return Real(SystemCall::kGetFileSize, &GetFileSize)(file, high);
}

BOOL WINAPI InjectedGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  DWORD error = 0;
  if (Fails(SystemCall::kGetFileSizeEx, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return Real(SystemCall::kGetFileSizeEx, &GetFileSizeEx)(file, size);
}

BOOL WINAPI InjectedReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD read,
                             LPOVERLAPPED overlapped) {
  DWORD error = 0;
  unsigned number = 0;
  const bool fails = Fails(SystemCall::kReadFile, &error, &number);
  // Taken from the first read whether it fails or not, and before a short read cuts the size.
  if (number == 0) injection.first_read_size = size;
  const auto real = Real(SystemCall::kReadFile, &ReadFile);
  if (!fails) return real(file, bytes, size, read, overlapped);
  // Asked for 10 bytes, it reads 9 and returns the real call's success, so only the count read
  // tells the caller.
  if (injection.failure.short_read) return real(file, bytes, size - 1, read, overlapped);
  if (read != nullptr) *read = 0;
  SetLastError(error);
  return FALSE;
}

BOOL WINAPI InjectedWriteFile(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  DWORD error = 0;
  const auto real = Real(SystemCall::kWriteFile, &WriteFile);
  if (!Fails(SystemCall::kWriteFile, &error)) return real(file, bytes, length, written, overlapped);
  // Half of what was asked reaches the disk before it fills, as a short write.
  if (written != nullptr) *written = 0;
  // Of 10 bytes 5 are written and reported; a single byte halves to 0, so nothing is written. The
  // error is set afterwards, since the real write may change it.
  if (length > 1) real(file, bytes, length / 2, written, overlapped);
  SetLastError(error);
  return FALSE;
}

BOOL WINAPI InjectedFlushFileBuffers(HANDLE file) {
  DWORD error = 0;
  if (Fails(SystemCall::kFlushFileBuffers, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return Real(SystemCall::kFlushFileBuffers, &FlushFileBuffers)(file);
}

BOOL WINAPI InjectedMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  DWORD error = 0;
  // A failing move does not reach the system, so both files stay as they were.
  if (Fails(SystemCall::kMoveFileExW, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return Real(SystemCall::kMoveFileExW, &MoveFileExW)(from, to, flags);
}

HANDLE WINAPI InjectedCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security,
                                         DWORD protection, DWORD high, DWORD low, LPCSTR name) {
  DWORD error = 0;
  // A failed mapping is null, unlike a failed CreateFileA, which gives INVALID_HANDLE_VALUE.
  if (Fails(SystemCall::kCreateFileMappingA, &error)) {
    SetLastError(error);
    return nullptr;
  }
  return Real(SystemCall::kCreateFileMappingA, &CreateFileMappingA)(file, security, protection,
                                                                    high, low, name);
}

LPVOID WINAPI InjectedMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low,
                                    SIZE_T bytes) {
  DWORD error = 0;
  if (Fails(SystemCall::kMapViewOfFile, &error)) {
    SetLastError(error);
    return nullptr;
  }
  return Real(SystemCall::kMapViewOfFile, &MapViewOfFile)(mapping, access, high, low, bytes);
}

// The releases release for real and then report the failure: what is left open shows whether
// the code went on to its other releases.
BOOL WINAPI InjectedUnmapViewOfFile(LPCVOID view) {
  DWORD error = 0;
  // Released before Fails is asked, so the view is gone even when the failure is a fault.
  const BOOL done = Real(SystemCall::kUnmapViewOfFile, &UnmapViewOfFile)(view);
  if (!Fails(SystemCall::kUnmapViewOfFile, &error)) return done;
  SetLastError(error);
  return FALSE;
}

BOOL WINAPI InjectedCloseHandle(HANDLE handle) {
  DWORD error = 0;
  const BOOL done = Real(SystemCall::kCloseHandle, &CloseHandle)(handle);
  if (!Fails(SystemCall::kCloseHandle, &error)) return done;
  SetLastError(error);
  return FALSE;
}

int WINAPI InjectedWideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_length,
                                       LPSTR bytes, int size, LPCCH default_char,
                                       LPBOOL used_default) {
  DWORD error = 0;
  // A call that asks for the size and the one that converts count separately, so failing call 1
  // alone lets the first through and hits the second.
  if (Fails(SystemCall::kWideCharToMultiByte, &error)) {
    SetLastError(error);
    return 0;
  }
  return Real(SystemCall::kWideCharToMultiByte, &WideCharToMultiByte)(
      code_page, flags, wide, wide_length, bytes, size, default_char, used_default);
}

// Pastes the name onto the prefix: WRAPPER(ReadFile) is the address of InjectedReadFile, as the
// table's untyped pointer.
#define WRAPPER(function) reinterpret_cast<void *>(&Injected##function)

// In the order of SystemCall.
const CallRow kRows[kCalls] = {
    {"GetSystemDirectoryA", WRAPPER(GetSystemDirectoryA), ERROR_ACCESS_DENIED},
    {"CreateFileA", WRAPPER(CreateFileA), ERROR_ACCESS_DENIED},
    {"CreateFileW", WRAPPER(CreateFileW), ERROR_ACCESS_DENIED},
    {"GetFileSize", WRAPPER(GetFileSize), ERROR_ACCESS_DENIED},
    {"GetFileSizeEx", WRAPPER(GetFileSizeEx), ERROR_ACCESS_DENIED},
    {"ReadFile", WRAPPER(ReadFile), ERROR_READ_FAULT},
    {"WriteFile", WRAPPER(WriteFile), ERROR_DISK_FULL},
    {"FlushFileBuffers", WRAPPER(FlushFileBuffers), ERROR_IO_DEVICE},
    {"MoveFileExW", WRAPPER(MoveFileExW), ERROR_ACCESS_DENIED},
    {"CreateFileMappingA", WRAPPER(CreateFileMappingA), ERROR_NOT_ENOUGH_MEMORY},
    {"MapViewOfFile", WRAPPER(MapViewOfFile), ERROR_NOT_ENOUGH_MEMORY},
    {"UnmapViewOfFile", WRAPPER(UnmapViewOfFile), ERROR_INVALID_ADDRESS},
    {"CloseHandle", WRAPPER(CloseHandle), ERROR_INVALID_HANDLE},
    {"WideCharToMultiByte", WRAPPER(WideCharToMultiByte), ERROR_INVALID_PARAMETER},
};

}  // namespace

InjectedCalls::InjectedCalls(HMODULE module, const SystemCall *calls, size_t count) {
  // Two sets at once would share the wrappers' one record of the real targets.
  if (injection.in_use) std::abort();
  injection.in_use = true;
  for (size_t i = 0; i < count; ++i) {
    // Rows follow the order of calls, not of SystemCall, so previous(i) belongs to calls[i]: for
    // {kReadFile, kCloseHandle}, previous(1) goes to real[12].
    const CallRow &row = kRows[Row(calls[i])];
    table_.push_back({"KERNEL32.dll", row.function, row.wrapper});
  }
  imports_.reset(new ScopedImports(module, table_.data(), table_.size()));
  for (size_t i = 0; i < count; ++i) injection.real[Row(calls[i])] = imports_->previous(i);
  // Also drops whatever was counted while the imports were being set up.
  Fail(kNothingFails);
}

InjectedCalls::~InjectedCalls() {
  // The imports go back first: while they still lead to the wrappers, the real targets must not be
  // null.
  imports_.reset();
  for (void *&real : injection.real) real = nullptr;
  injection.failure = kNothingFails;
  injection.in_use = false;
}

std::string InjectedCalls::missing() const {
  std::string names;
  for (size_t row = 0; row < table_.size(); ++row) {
    // A null previous target marks a row that replaced nothing.
    if (imports_->previous(row) != nullptr) continue;
    names += (names.empty() ? "" : " ") + std::string(table_[row].function);
  }
  return names;
}

const char *InjectedCalls::Name(SystemCall call) {
  // kNone would index one past the end of kRows.
  return call == SystemCall::kNone ? "no call" : kRows[Row(call)].function;
}

void InjectedCalls::Fail(const CallFailure &failure) {
  injection.failure = failure;
  ResetCounts();
}

void InjectedCalls::StopFailing() { injection.failure = kNothingFails; }

// The failure stays set, so its numbering starts over: after FailingOnce(call, 1) and a reset, the
// second call from here fails.
void InjectedCalls::ResetCounts() {
  for (std::atomic<unsigned> &count : injection.counts) count = 0;
  injection.directory_buffer_size = 0;
  injection.first_read_size = 0;
}

// Passed and failed calls together; kNone must not be asked for, as it has no counter.
unsigned InjectedCalls::count(SystemCall call) const { return injection.counts[Row(call)]; }

UINT InjectedCalls::directory_buffer_size() const { return injection.directory_buffer_size; }

// 0 also when no read has come since the counts started.
DWORD InjectedCalls::first_read_size() const { return injection.first_read_size; }
