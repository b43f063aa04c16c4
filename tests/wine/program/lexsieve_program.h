// The lexsieve.exe that ./dev build produced, run as its own process.
#pragma once

#include <string>

#include "tests/wine/support/program_run.h"

// lexsieve.exe with these arguments after its name, and input on standard input.
inline ProgramRun RunLexsieve(const std::string &arguments, const std::string &input = "") {
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" " + arguments, input);
}
