// The end-to-end self-check: the installed module's own PasswordFilter, run in this process as
// the LSA calls it (its event-log calls caught, as lexsieve try catches them), on the first line
// of the list that a password can match, which it must refuse, and on a random password not in
// the list, which it must accept. Both are wiped as soon as they are screened.
#pragma once

#include <string>

#include "tools/lexsieve/status/hash_store_check.h"
#include "tools/lexsieve/status/status_report.h"

Check SelfCheck(const std::wstring &module_path, const std::wstring &list_file);

// The "self_check" check when it cannot run, saying why.
Check SelfCheckNotRun(const std::string &why);

// The breached-password module's self-check: its PasswordFilter, run here as the LSA calls it,
// must refuse the store's self-check password, once its hash has been found among the entries,
// and accept a random password.
Check HashesSelfCheck(const std::wstring &module_path, const StoreSelfCheck &store);

// The "hashes_self_check" check when it cannot run, saying why.
Check HashesSelfCheckNotRun(const std::string &why);
