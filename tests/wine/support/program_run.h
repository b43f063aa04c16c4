// Starting processes from the tests: one runner that every test goes through, and on it the run
// of a shipped program as a user runs it from a command prompt (its own process, a command line,
// bytes on standard input, what it writes to standard output and error).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tests/wine/support/files.h"
#include "tools/common/owners.h"

// How one started process came out, or why it did not start.
struct ProcessEnd {
  bool started = false;
  DWORD start_error = 0;  // CreateProcess's error when it did not start
  bool ended = false;     // the process had ended when the caller's follow returned
  DWORD exit_code = STILL_ACTIVE;
  DWORD process_id = 0;
  UniqueHandle process;  // still open, for a caller that lets the process run on
  int attempts = 0;
};

// Under load wine sometimes refuses a start: CreateProcess fails, or the process ends with
// STATUS_DLL_INIT_FAILED while the loader prepares it, before the program's first line. Such a
// start says nothing of the program and is tried again, up to this many attempts in all, each
// retry written to standard error; every other ending goes back to the caller as it came.
const int kProcessStartAttempts = 5;
const DWORD kStatusDllInitFailed = 0xC0000142;

// Starts command_line with CreateProcessA: for each attempt, prepare (if given) fills in the
// startup information (standard handles, which are then inherited) and returns false when it
// cannot; follow (if given) follows the started process, ending it or not, before the runner
// looks at how it stands. Without follow, the runner waits for the process to end.
ProcessEnd RunProcess(const std::string &command_line,
                      const std::function<bool(STARTUPINFOA *)> &prepare,
                      const std::function<void(const PROCESS_INFORMATION &)> &follow);

// A prepare for RunProcess that hands the child these standard handles (inheritable; null for
// none).
std::function<bool(STARTUPINFOA *)> WithStandardHandles(HANDLE input, HANDLE output, HANDLE error);

// The same runner for a command line that the ANSI code page cannot spell (a path outside it),
// started with CreateProcessW; prepare's startup information is handed on field by field.
ProcessEnd RunProcess(const std::wstring &command_line,
                      const std::function<bool(STARTUPINFOA *)> &prepare,
                      const std::function<void(const PROCESS_INFORMATION &)> &follow);

struct ProgramRun {
  bool started;
  DWORD exit_code;
  std::string out;  // with CR LF made LF
  std::string err;
};

ProgramRun RunProgram(const std::string &command_line, const std::string &input);
// The same for a command line that the ANSI code page cannot spell (a path outside it).
ProgramRun RunProgram(const std::wstring &command_line, const std::string &input);

// A scratch file in the temporary directory, written with exactly these bytes; its path.
std::string WriteScratchFile(const char *name, const std::string &bytes);
