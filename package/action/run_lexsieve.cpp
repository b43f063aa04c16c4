// RunLexsieve, the packages' deferred action: runs lexsieve.exe with the verb and argument that
// the action's data names, and copies every line the program writes into the installer's log,
// where an administrator reading a failed installation finds the step and its Win32 code. A
// non-zero exit status fails the action, and the installer rolls the installation back; so does
// a program that has not ended within the package's bound (STEPTIMEOUT), which the action ends.
// A failed step's line, with the program's reason, goes into the installer's error record.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

#include "package/action/command_line.h"
#include "package/action/installer_log.h"
#include "package/action/log_lines.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"
#include "tools/common/win32_text.h"

namespace {

// The program's lines as a thread reads them off the pipe, standard output and error in the
// order written, for the action's own thread to log: the installer's calls stay on that thread,
// which also keeps the bound on the program's run.
class LineReader {
 public:
  explicit LineReader(HANDLE pipe) : pipe_(pipe), ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
  }
  ~LineReader() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    DeleteCriticalSection(&lock_);
  }
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  bool Start() {
    if (!ready_) return false;
    thread_.reset(CreateThread(nullptr, 0, &LineReader::Run, this, 0, nullptr));
    return bool(thread_);
  }
  // Set whenever lines are waiting.
  HANDLE ready() const { return ready_.get(); }
  // The lines read since the last call.
  std::vector<std::string> Take() {
    EnterCriticalSection(&lock_);
    std::vector<std::string> lines;
    lines.swap(lines_);
    LeaveCriticalSection(&lock_);
    return lines;
  }
  // Once the program has ended, the pipe's last lines: its write end closes with the process.
  void Finish() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
  }

 private:
  static DWORD WINAPI Run(void *context) {
    static_cast<LineReader *>(context)->Read();
    return 0;
  }
  void Read() {
    std::string pending;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      pending.append(buffer, count);
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Add(line);
        pending.erase(0, end + 1);
      }
    }
    if (!pending.empty()) Add(pending);
  }
  void Add(const std::string &line) {
    EnterCriticalSection(&lock_);
    lines_.push_back(line);
    LeaveCriticalSection(&lock_);
    SetEvent(ready_.get());
  }

  HANDLE pipe_;
  UniqueHandle ready_, thread_;
  CRITICAL_SECTION lock_;
  std::vector<std::string> lines_;
};

// What became of the program's run.
struct ProgramEnd {
  bool ran = false;        // it started and ended, by itself or ended by the action
  bool timed_out = false;  // the action ended it at the bound
  DWORD status = 0;
  std::string reason;      // its first complaint of the highest rank, as the log shows it
};

// Logs each line and keeps the reason among them.
void LogProgramLines(MSIHANDLE install, const std::vector<std::string> &lines, int *rank,
                     std::string *reason) {
  for (const std::string &line : lines) {
    const std::string logged = ProgramLogLine(line);
    LogLine(install, logged);
    const int this_rank = ComplaintRank(line);
    if (this_rank > *rank) {
      *rank = this_rank;
      *reason = logged.substr(std::string(kProgramPrefix).size());
    }
  }
}

bool IsMissing(const std::wstring &path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The copy of lexsieve.exe that the package carries in its Binary table, read from the package
// the installer runs; false, with the reason logged, when it cannot be had.
bool ReadProgramCopy(MSIHANDLE install, const std::wstring &database, std::string *bytes) {
  MSIHANDLE opened = 0;
  UINT result =
      MsiOpenDatabaseW(database.c_str(), reinterpret_cast<LPCWSTR>(MSIDBOPEN_READONLY), &opened);
  PMSIHANDLE owned_database = opened;
  MSIHANDLE view = 0, record = 0;
  if (result == ERROR_SUCCESS) {
    result = MsiDatabaseOpenViewW(
        opened, L"SELECT `Data` FROM `Binary` WHERE `Name` = 'ProgramCopy'", &view);
  }
  PMSIHANDLE owned_view = view;
  if (result == ERROR_SUCCESS) result = MsiViewExecute(view, 0);
  if (result == ERROR_SUCCESS) result = MsiViewFetch(view, &record);
  PMSIHANDLE owned_record = record;
  bytes->clear();
  for (char chunk[65536]; result == ERROR_SUCCESS;) {
    DWORD size = sizeof chunk;
    result = MsiRecordReadStream(record, 1, chunk, &size);
    if (result != ERROR_SUCCESS || size == 0) break;
    bytes->append(chunk, size);
  }
  if (result != ERROR_SUCCESS || bytes->empty()) {
    LogError(install, kPackagePrefix +
                          std::string("cannot read the package's copy of "
                                      "lexsieve.exe from ") +
                          AnsiOf(database) + ": " + ErrorText(result));
    return false;
  }
  return true;
}

// Through the programs' one writer: a copy beside path, renamed over it once whole, removed on
// every other way out.
bool WriteFileAt(const std::wstring &path, const std::string &bytes, DWORD *error) {
  ReplacingFile file;
  if (file.Create(Utf8Path(path)) &&
      file.Write(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()) &&
      file.Flush() && file.Close() && file.PlaceAtOnce()) {
    return true;
  }
  *error = DWORD(file.error().code);
  return false;
}

// An administrator may have deleted the installed lexsieve.exe: the package puts its own copy
// where the program belongs (the removal then deletes it with the package's other files).
bool PutProgramCopy(MSIHANDLE install, const ActionData &data) {
  LogLine(install, kPackagePrefix + AnsiOf(data.program) +
                       " is missing: the package puts its own copy of lexsieve.exe there and "
                       "runs that");
  std::string bytes;
  if (data.database.empty() || !ReadProgramCopy(install, data.database, &bytes)) return false;
  const std::wstring folder = data.program.substr(0, data.program.find_last_of(L'\\'));
  DWORD error = 0;
  if ((!CreateDirectoryW(folder.c_str(), nullptr) &&
       (error = GetLastError()) != ERROR_ALREADY_EXISTS) ||
      !WriteFileAt(data.program, bytes, &error)) {
    LogError(install, kPackagePrefix + std::string("cannot write ") + AnsiOf(data.program) + ": " +
                          ErrorText(error));
    return false;
  }
  return true;
}

// Runs the program for at most seconds; past them it is ended. The reason is logged when it could
// not be started.
ProgramEnd RunProgram(MSIHANDLE install, const ActionData &data, unsigned long seconds) {
  ProgramEnd end;
  std::wstring line = CommandLine(data);
  LogLine(install, StepPurpose(AnsiOf(data.verb)) + ": running " + AnsiOf(line));

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueHandle read_end, write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &inherit, 0) ||
      !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
    LogLine(install,
            kPackagePrefix + std::string("cannot make a pipe: ") + ErrorText(GetLastError()));
    return end;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(data.program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &started)) {
    LogLine(install, kPackagePrefix + std::string("cannot start ") + AnsiOf(data.program) + ": " +
                         ErrorText(GetLastError()));
    return end;
  }
  UniqueHandle process(started.hProcess), thread(started.hThread);
  write_end.reset();  // or the pipe never reports its end
  LineReader reader(read_end.get());
  if (!reader.Start()) {
    LogLine(install, kPackagePrefix + std::string("cannot read the program's lines: ") +
                         ErrorText(GetLastError()));
    TerminateProcess(process.get(), ERROR_INSTALL_FAILURE);
    WaitForSingleObject(process.get(), INFINITE);
    return end;
  }

  int rank = 0;
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : DWORD(deadline - now);
    const HANDLE waits[2] = {process.get(), reader.ready()};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, left);
    LogProgramLines(install, reader.Take(), &rank, &end.reason);
    if (woke == WAIT_OBJECT_0 + 1) continue;
    if (woke != WAIT_OBJECT_0) {
      // The bound, or a wait that failed: either way the program is not left running.
      end.timed_out = true;
      TerminateProcess(process.get(), ERROR_INSTALL_FAILURE);
      WaitForSingleObject(process.get(), INFINITE);
    }
    break;
  }
  reader.Finish();
  LogProgramLines(install, reader.Take(), &rank, &end.reason);
  end.ran = GetExitCodeProcess(process.get(), &end.status) != 0;
  return end;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RunLexsieve(MSIHANDLE install) {
  ActionData data;
  if (!ParseActionData(PropertyOf(install, L"CustomActionData"), &data)) {
    LogError(install, kPackagePrefix + std::string("the action names no program and verb"));
    return ERROR_INSTALL_FAILURE;
  }
  const std::string verb = AnsiOf(data.verb);
  const unsigned long seconds = StepBound(data.bound);
  if (seconds == 0) {
    LogError(install, StepFailed(verb, false, 0,
                                 "STEPTIMEOUT=" + AnsiOf(data.bound) +
                                     " is not a number of seconds from 1 to " +
                                     std::to_string(kLongestStepSeconds)));
    return ERROR_INSTALL_FAILURE;
  }
  ProgramEnd end;
  if (!IsMissing(data.program) || PutProgramCopy(install, data)) {
    end = RunProgram(install, data, seconds);
  }
  if (end.timed_out) {
    LogError(install, StepTimedOut(verb, seconds));
    return ERROR_INSTALL_FAILURE;
  }
  if (end.ran && end.status == 0) {
    LogLine(install, StepDone(verb));
    return ERROR_SUCCESS;
  }
  LogError(install, StepFailed(verb, end.ran, end.status, end.reason));
  return ERROR_INSTALL_FAILURE;
}
