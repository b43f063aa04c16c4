// lexsieve status: every check that decides whether this machine's LSA screens passwords with
// Lexsieve, in the order they are printed.
#pragma once

#include <vector>

#include "tools/lexsieve/status/status_report.h"

std::vector<Check> CollectStatus();
