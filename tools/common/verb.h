// What every verb of lexsieve.exe is handed and may answer, in whichever folder it lives.
#pragma once

#include <string>
#include <vector>

// The arguments that follow the verb's name, as the command line gave them (UTF-16).
using Arguments = std::vector<std::wstring>;

// The status of a command line that cannot be used (an unknown verb or option, a missing or an
// extra argument), from every verb: nothing is done.
const int kUsageError = 2;
