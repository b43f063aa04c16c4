// Why a call on a file failed, in the one form that every file class of the programs reports:
// the system's code (a Windows error code, natively an errno value) and the text said to people,
// in UTF-8. A failure the system did not see (a file that changed while it was read) has code 0.
#pragma once

#include <iosfwd>
#include <string>

struct FileError {
  unsigned long code = 0;
  std::string text;
};

// The system's text for code.
std::string SystemErrorText(unsigned long code);
// code, with the system's text.
FileError SystemFileError(unsigned long code);
// The calling thread's last failure: GetLastError on Windows, errno natively.
FileError LastFileError();
// A failure the system did not see.
FileError FileProblem(const std::string &text);

// For the tests' messages: the text, and the code when there is one.
std::ostream &operator<<(std::ostream &out, const FileError &error);
