// Writes the package's events to the Security log under the source "LexsieveHashes": the store's
// failures (errors), the store in use when the LSA starts the package (information), and each
// password the store refuses or, in an audit-only store, would have refused. Each event registers
// the source, writes one record and deregisters again, within the call: nothing is kept between
// calls. A source that cannot be registered, or a refused report, is not reported any other way.
#pragma once

#include <windows.h>

#include <ntsecapi.h>

#include "hashes/filter/store_failure.h"
#include "hash_store/store_format.h"

void ReportStoreFailure(StoreFailure failure);

// The store in use, from its checked header's fields and layout.
void ReportStoreInUse(const unsigned char (&fields)[kStoreHeaderFieldsSize],
                      const StoreLayout &layout);

// A new password of the account that the store holds: refused, or in an audit-only store
// accepted. Reads the account name within its Length only; a name that cannot be read faults
// here, before anything is written, for the caller's guard to catch.
void ReportBreachedPassword(const UNICODE_STRING *account, bool audit_only);
