// What every verb of lexsieve.exe is handed and may answer, in whichever folder it lives.
#pragma once

#include <string>
#include <vector>

#include "tools/common/usage_status.h"

// The arguments that follow the verb's name, as the command line gave them (UTF-16).
using Arguments = std::vector<std::wstring>;
