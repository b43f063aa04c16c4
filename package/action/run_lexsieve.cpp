// The packages' one custom action, RunLexsieve: runs lexsieve.exe with the verb and argument
// that the action's data names, and copies every line the program writes into the installer's
// log, where an administrator reading a failed installation finds the step and its Win32 code.
// A non-zero exit status fails the action, and the installer rolls the installation back.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

#include "package/action/command_line.h"
#include "tools/common/owners.h"

namespace {

std::wstring ActionDataOf(MSIHANDLE install) {
  wchar_t empty[1] = L"";
  DWORD size = 0;
  if (MsiGetPropertyW(install, L"CustomActionData", empty, &size) != ERROR_MORE_DATA) return L"";
  std::wstring value(++size, L'\0');
  if (MsiGetPropertyW(install, L"CustomActionData", &value[0], &size) != ERROR_SUCCESS) return L"";
  value.resize(size);
  return value;
}

// One line into the log. The installer formats a record's template, and field values with it:
// the text goes in as the template with every bracket and brace escaped ("[\[]"), so that no
// part of it is taken for a property.
void Log(MSIHANDLE install, INSTALLMESSAGE kind, const std::string &text) {
  std::string escaped = "lexsieve: ";
  for (char c : text) {
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      escaped += "[\\";
      escaped += c;
      escaped += ']';
    } else {
      escaped += c;
    }
  }
  PMSIHANDLE record = MsiCreateRecord(0);
  MsiRecordSetStringA(record, 0, escaped.c_str());
  MsiProcessMessage(install, kind, record);
}

std::string Narrow(const std::wstring &text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], size, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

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
      Log(install, INSTALLMESSAGE_INFO, line);
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) Log(install, INSTALLMESSAGE_INFO, pending);
}

// Whether the program ran; its exit status in *status. The reason is logged when it could not.
bool RunProgram(MSIHANDLE install, const ActionData &data, DWORD *status) {
  std::wstring line = CommandLine(data);
  Log(install, INSTALLMESSAGE_INFO, "running " + Narrow(line));

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueHandle read_end, write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &inherit, 0) ||
      !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
    Log(install, INSTALLMESSAGE_INFO,
        "cannot make a pipe, error " + std::to_string(GetLastError()));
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
    Log(install, INSTALLMESSAGE_INFO,
        "cannot start " + Narrow(data.program) + ", error " + std::to_string(GetLastError()));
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
  if (!ParseActionData(ActionDataOf(install), &data)) {
    Log(install, INSTALLMESSAGE_INFO, "the action names no program and verb");
    return ERROR_INSTALL_FAILURE;
  }
  DWORD status = 0;
  const bool ran = RunProgram(install, data, &status);
  const std::string what = "lexsieve " + Narrow(data.verb);
  if (ran && status == 0) {
    Log(install, INSTALLMESSAGE_INFO, what + " done");
    return ERROR_SUCCESS;
  }
  const std::string failure =
      what + " failed" + (ran ? ", exit status " + std::to_string(status) : "");
  // An error, which an installation with a user interface also shows in a box.
  Log(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK), failure);
  return ERROR_INSTALL_FAILURE;
}
