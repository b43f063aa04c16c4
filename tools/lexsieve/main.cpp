// lexsieve: the administrator's program for the Lexsieve password filter on this machine, one
// program with verbs (verb_table.cpp). Results go to standard output, one plain line each, and
// errors to standard error; it never shows a window, so that scripts, remote sessions and
// installers can run it.
#include "tools/lexsieve/program.h"

int wmain(int argc, wchar_t **argv) { return RunProgram(Arguments(argv + 1, argv + argc)); }
