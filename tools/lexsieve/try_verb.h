// The dry run of the password filter: loads a Lexsieve.dll, by default the one in the system
// directory, once it has passed the module gate (tools/common/module_gate.h), and runs its own
// PasswordFilter, as the LSA calls it, on each password read from standard input. Prints
// "refused" or "accepted" for each on standard output, and the event the module would have
// written when its word list was unusable. No password is taken from the command line, where a
// process list would show it, and none is printed.
#pragma once

#include <string>
#include <vector>

// The exit statuses, the same on every path.
const int kTryAllAccepted = 0;
const int kTrySomeRefused = 1;
const int kTryTrouble = 2;  // the list was unusable, the module refused, a line not screened

// Runs the dry run. program names the program in its messages ("lexsieve try"); arguments are
// the command line after the program's own name: at most one module path, or --help.
int RunTry(const char *program, const std::vector<std::wstring> &arguments);
