// Whether the running LSA has loaded Lexsieve (or LexsieveHashes): the module list of the process named lsass.exe,
// read with the debug privilege enabled, as an administrator may.
#pragma once

#include <windows.h>

#include <string>

#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/status_report.h"

enum class LsaModule { kLoaded, kNotLoaded, kNoProcess, kCannotTell };

struct LsaProcess {
  LsaModule state;
  DWORD process_id;
  DWORD error;              // for kCannotTell
  std::string loaded_from;  // for kLoaded
};

LsaProcess InspectLsaProcess(const PackageNames &names = kWordListNames);

// What try and install tell while the running LSA has not loaded the module (the LSA loads its
// packages only when it starts): "the running LSA has not loaded Lexsieve.dll: until the
// machine restarts, password changes are not screened".
std::string NotLoadedYet(const PackageNames &names);

// The "lsa_loaded" check, read beside what the LSA was to load and whether protection keeps
// it out.
Check LsaLoadedCheck(const LsaProcess &lsa, const PackageList &packages,
                     const ProtectionState &protection,
                     const PackageNames &names = kWordListNames);
