/*
 * Both system paths meet in SystemFileError, which pairs a code with its text; FileProblem
 * supplies text alone, so printing leaves the code out.
 */
#include "tools/common/file_error.h"

#include <ostream>

#ifdef _WIN32
#include <windows.h>

#include "tools/common/win32_text.h"
#else
#include <errno.h>
#include <string.h>
#endif

std::string SystemErrorText(unsigned long code) {
#ifdef _WIN32
  return Utf8OfAnsi(ErrorText(DWORD(code)));
#else
  return strerror(int(code));
#endif
}

FileError SystemFileError(unsigned long code) { return {code, SystemErrorText(code)}; }

FileError LastFileError() {
#ifdef _WIN32
  // The code is taken as the argument, before the text lookup can overwrite the thread's last
  // error.
  return SystemFileError(GetLastError());
#else
  return SystemFileError(unsigned(errno));
#endif
}

FileError FileProblem(const std::string &text) { return {0, text}; }

std::ostream &operator<<(std::ostream &out, const FileError &error) {
  out << error.text;
  if (error.code != 0) out << " (code " << error.code << ")";
  return out;
}
