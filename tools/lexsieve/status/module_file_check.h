// The module in the system directory: there, Lexsieve's (version block and event texts, read as
// data before any of its code could run), built for this Windows' processor; its version and
// SHA-256, so that the modules of several machines can be compared.
#pragma once

#include <string>

#include "tools/lexsieve/status/package_names.h"
#include "tools/lexsieve/status/status_report.h"

// The "module" check of the file at path. *usable tells whether the self-check may load it.
Check ModuleFileCheck(const std::wstring &path, bool *usable,
                      const PackageNames &names = kWordListNames);

// The SHA-256 of a whole file in hexadecimal, or "" with *error set when it cannot be read.
std::string FileSha256(const std::wstring &path, unsigned long *error);
