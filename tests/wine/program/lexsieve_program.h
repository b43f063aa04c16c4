// The lexsieve.exe that ./dev build produced, run as its own process.
#pragma once

#include <string>

#include "tests/wine/support/program_run.h"

// The processor this program and the modules beside it are built for, the other one, and the
// package that carries this one's build, as the program names them.
#if defined(__x86_64__)
inline const char kOwnMachine[] = "x64";
inline const char kOtherMachine[] = "x86";
inline const char kOwnPackage[] = "the x64 package, Lexsieve-x64.msi";
#else
inline const char kOwnMachine[] = "x86";
inline const char kOtherMachine[] = "x64";
inline const char kOwnPackage[] = "the x86 package, Lexsieve-x86.msi";
#endif

// lexsieve.exe with these arguments after its name, and input on standard input.
inline ProgramRun RunLexsieve(const std::string &arguments, const std::string &input = "") {
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" " + arguments, input);
}
