// lexsieve's command line: the verb named first, run through the verb table with the arguments
// that follow it; help for the program or for a verb; usage errors. lexsieve.exe's wmain and the
// native main hand it their arguments.
#pragma once

#include "tools/lexsieve/verb.h"

// command_line: the arguments after the program's own name. Returns the exit status.
int RunProgram(const Arguments &command_line);
