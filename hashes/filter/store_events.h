// Writes the package's error events to the Security log under the source "LexsieveHashes".
#pragma once

#include "hashes/filter/store_failure.h"

// Registers the source, writes one error record for the failure and deregisters again. A source
// that cannot be registered, or a refused report, is not reported any other way.
void ReportStoreFailure(StoreFailure failure);
