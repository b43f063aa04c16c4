// lexsieve status: every check that decides whether this machine's LSA screens passwords with
// Lexsieve (the word list, and the breached-password store where it is installed), in the order
// they are printed.
#pragma once

#include <string>
#include <vector>

#include "tools/lexsieve/verb.h"
#include "tools/lexsieve/status/status_report.h"

// verify: read the breached-password store whole, not only its header.
std::vector<Check> CollectStatus(bool verify = false);

// The fixed-part file version of this program's own version block ("1.0.0.1"); "" when it has
// none.
std::string ProgramVersion();

// The verb: the checks printed, or as JSON with --json; its exit status.
int RunStatus(const Arguments &arguments);
