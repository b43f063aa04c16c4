// The program's step on the LSA's package list, in place of the module's: the value is read and
// written whole through the wide calls, so that an entry outside the ANSI code page stays as it
// was stored, and it is edited by the module's own list functions. A list that already names
// the package is not rewritten, whatever its length; a value that setup cannot read as a list is
// not touched. A removal takes out every entry of the name and reads the value back.
#pragma once

#include <windows.h>

#include <string>

struct PackageListStep {
  // ERROR_SUCCESS; a registry call's code; ERROR_MORE_DATA when the grown list would be longer
  // than the module's 255 bytes; ERROR_INVALID_DATA for a value that is not a list setup reads;
  // ERROR_WRITE_FAULT when the list read back after a removal still names the package.
  LONG code;
  std::string refusal;  // with the last two: what the value is and holds
};

// package: the name to add or take out ("Lexsieve", "LexsieveHashes"); verb: the verb that
// runs the step, which a refusal tells the administrator to run again.
PackageListStep AddToPackageList(const char *package, const char *verb);
PackageListStep RemoveFromPackageList(const char *package, const char *verb);
