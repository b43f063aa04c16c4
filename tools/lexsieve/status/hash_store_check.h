// The breached-password store allhashes in the system directory, opened and its header read as
// LexsieveHashes.dll opens and reads it at every call; with --verify, read whole and checked as
// update-hashes checks a store before it puts it in place.
#pragma once

#include <string>

#include "tools/lexsieve/status/status_report.h"

// The "hash_store" check. *self_check is the store's self-check password when the store can be
// used and names one, else "".
Check HashStoreCheck(const std::string &path, bool verify, std::string *self_check);
