// RunLexsieve, the packages' deferred action: runs lexsieve.exe with the verb and argument that
// the action's data names, and copies every line the program writes into the installer's log,
// where an administrator reading a failed installation finds the step and its Win32 code. A
// non-zero exit status fails the action, and the installer rolls the installation back.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

#include "package/action/command_line.h"
#include "package/action/installer_log.h"
#include "package/action/log_lines.h"
#include "tools/common/owners.h"
#include "tools/common/win32_text.h"

namespace {

// Each line the program writes, standard output and error in the order written, as it comes.
void CopyLines(MSIHANDLE install, HANDLE pipe) {
  std::string pending;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    pending.append(buffer, count);
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      LogLine(install, ProgramLogLine(line));
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) LogLine(install, ProgramLogLine(pending));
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

bool WriteFileAt(const std::wstring &path, const std::string &bytes, DWORD *error) {
  const std::wstring fresh = path + L".new";
  {
    UniqueFile file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file.get())) {
      *error = GetLastError();
      file.reset();
      DeleteFileW(fresh.c_str());
      return false;
    }
  }
  if (!MoveFileExW(fresh.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = GetLastError();
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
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

// Whether the program ran; its exit status in *status. The reason is logged when it could not.
bool RunProgram(MSIHANDLE install, const ActionData &data, DWORD *status) {
  std::wstring line = CommandLine(data);
  LogLine(install, StepPurpose(AnsiOf(data.verb)) + ": running " + AnsiOf(line));

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueHandle read_end, write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &inherit, 0) ||
      !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
    LogLine(install,
            kPackagePrefix + std::string("cannot make a pipe: ") + ErrorText(GetLastError()));
    return false;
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
    return false;
  }
  UniqueHandle process(started.hProcess), thread(started.hThread);
  write_end.reset();  // or the pipe never reports its end
  CopyLines(install, read_end.get());
  WaitForSingleObject(process.get(), INFINITE);
  return GetExitCodeProcess(process.get(), status) != 0;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RunLexsieve(MSIHANDLE install) {
  ActionData data;
  if (!ParseActionData(PropertyOf(install, L"CustomActionData"), &data)) {
    LogError(install, kPackagePrefix + std::string("the action names no program and verb"));
    return ERROR_INSTALL_FAILURE;
  }
  const std::string verb = AnsiOf(data.verb);
  DWORD status = 0;
  const bool ran = (!IsMissing(data.program) || PutProgramCopy(install, data)) &&
                   RunProgram(install, data, &status);
  if (ran && status == 0) {
    LogLine(install, StepDone(verb));
    return ERROR_SUCCESS;
  }
  LogError(install, StepFailed(verb, ran, status));
  return ERROR_INSTALL_FAILURE;
}
