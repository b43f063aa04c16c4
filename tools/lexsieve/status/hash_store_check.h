// The breached-password store allhashes in the system directory, opened and its header read as
// LexsieveHashes.dll opens and reads it at every call; with --verify, read whole and checked as
// update-hashes checks a store before it puts it in place.
#pragma once

#include <string>

#include "tools/lexsieve/status/status_report.h"

// What the store gives the self-check, where it can be used: the password its header names ("" when
// none), and whether that password's hash is among its entries (one lookup, as the module makes
// it).
struct StoreSelfCheck {
  std::string password;
  bool held = false;       // its hash is among the entries
  std::string unreadable;  // why the lookup could not be made, or ""
};

// The "hash_store" check, and what it found for the self-check.
Check HashStoreCheck(const std::wstring &path, bool verify, StoreSelfCheck *self_check);
