// The checks of the breached-password package, LexsieveHashes.dll, after the word list's: its
// module, its entry in the package list, its event source, whether the running LSA has loaded it
// and could load it, its store, and a self-check through its own PasswordFilter. Where nothing
// of it is installed, one line says so.
#pragma once

#include <vector>

#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/raw_value.h"
#include "tools/lexsieve/status/status_report.h"
#include "tools/lexsieve/status/system_log.h"

// packages: "Notification Packages" as read; log: the System log since the last start, as read
// for the word list's checks. Returns whether the running LSA has loaded LexsieveHashes.dll.
bool CollectHashesStatus(const RawValue &packages, const ProtectionState &protection,
                         const SystemLog &log, uint32_t started, bool verify,
                         std::vector<Check> *checks);
