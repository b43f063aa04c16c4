// Whether the LSA's list of notification packages names a package (Lexsieve, or
// LexsieveHashes) where the LSA reads it.
// Platform-free: it judges the value's bytes as the registry stores them (UTF-16LE).
//
// The LSA reads "Notification Packages" as a REG_MULTI_SZ and stops at its first empty string:
// a name after one is not loaded. Names compare with 'a' to 'z' taken as 'A' to 'Z', as setup
// compares them.
#pragma once

#include <string>
#include <vector>

#include "tools/lexsieve/status/package_names.h"
#include "tools/lexsieve/status/raw_value.h"
#include "tools/lexsieve/status/status_report.h"

enum class PackageListing {
  kListed,
  kListedMalformed,  // listed, but the value does not end as a REG_MULTI_SZ should
  kNotListed,
  kHidden,           // named only after an empty string
  kAbsent,
  kWrongType,
  kUnreadable,
};

struct PackageList {
  PackageListing listing;
  std::vector<std::string> packages;  // what the LSA reads, in order; non-ASCII as '?'
  std::string defect;                 // for kListedMalformed
  uint32_t type;                      // for kWrongType
  long error;                         // for kUnreadable
};

PackageList AnalysePackageList(const RawValue &value,
                               const PackageNames &names = kWordListNames);

// The "package_list" check. Its errors are what the LSA reads at its next start.
Check PackageListCheck(const PackageList &list, const PackageNames &names = kWordListNames);

// True when the LSA will be asked to load the package at its next start.
inline bool NamesLexsieve(const PackageList &list) {
  return list.listing == PackageListing::kListed ||
         list.listing == PackageListing::kListedMalformed;
}
