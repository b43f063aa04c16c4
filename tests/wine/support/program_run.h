// Runs one of the shipped programs as a user runs it from a command prompt: its own process, a
// command line, bytes on standard input, and what it writes to standard output and error.
#pragma once

#include <windows.h>

#include <string>

#include "tests/wine/support/files.h"

struct ProgramRun {
  bool started;
  DWORD exit_code;
  std::string out;  // with CR LF made LF
  std::string err;
};

ProgramRun RunProgram(const std::string &command_line, const std::string &input);

// A scratch file in the temporary directory, written with exactly these bytes; its path.
std::string WriteScratchFile(const char *name, const std::string &bytes);
