// The machine's role, which decides whose passwords its LSA screens: on a domain controller the
// domain's accounts, elsewhere this machine's local accounts only.
#pragma once

#include "tools/lexsieve/status/status_report.h"

Check MachineRoleCheck();
