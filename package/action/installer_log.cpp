#include "package/action/installer_log.h"

namespace {

// The installer formats a record's template, and field values with it: the text goes in as the
// template with every bracket and brace escaped ("[\[]").
void Send(MSIHANDLE install, INSTALLMESSAGE kind, const std::string &text) {
  std::string escaped;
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

}  // namespace

void LogLine(MSIHANDLE install, const std::string &text) {
  Send(install, INSTALLMESSAGE_INFO, text);
}

void LogError(MSIHANDLE install, const std::string &text) {
  Send(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK), text);
}

std::wstring PropertyOf(MSIHANDLE install, const wchar_t *name) {
  wchar_t empty[1] = L"";
  DWORD size = 0;
  if (MsiGetPropertyW(install, name, empty, &size) != ERROR_MORE_DATA) return L"";
  std::wstring value(++size, L'\0');
  if (MsiGetPropertyW(install, name, &value[0], &size) != ERROR_SUCCESS) return L"";
  value.resize(size);
  return value;
}
