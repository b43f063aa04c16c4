// The temporary lists that lexsieve update-list leaves beside the word list when it is stopped
// before it ends (allwords.PID-N.new): the module never reads them, but each takes the room of
// a list.
#pragma once

#include <string>

#include "tools/lexsieve/status/status_report.h"

// The "temporary_lists" check of the directory that holds the word list.
Check TemporaryListsCheck(const std::string &directory);
