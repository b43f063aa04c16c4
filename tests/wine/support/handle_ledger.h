// The handles and views the module itself obtains and releases, counted at its imports.
//
// Where threads come and go, the probe of resource_checks.h cannot tell: after a join returns,
// wine and the thread library still release handles of their own for a moment. The ledger sees
// only the module's calls, on every thread: CreateFileA, CreateFileMappingA and MapViewOfFile
// against CloseHandle and UnmapViewOfFile. It wraps whatever the imports pointed to before, so it
// can stand on top of other replacements.
#pragma once

#include <windows.h>

#include <cstddef>

class HandleLedger {
 public:
  explicit HandleLedger(HMODULE module);
  ~HandleLedger();

  size_t obtained() const;     // handles and views handed to the module
  size_t outstanding() const;  // of those, not yet released
  size_t strays() const;       // releases of something the module was never handed
};
