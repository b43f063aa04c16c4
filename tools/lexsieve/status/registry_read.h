// Registry values read whole, of any type and size, for the checks to judge: nothing here
// trusts a value to be what its name suggests. Keys are opened for reading only, in the 64-bit
// view where there is one, which is the view the LSA reads.
#pragma once

#include <windows.h>

#include "tools/common/owners.h"
#include "tools/lexsieve/status/raw_value.h"

// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key, or the Win32 error of the open.
LONG OpenKeyForReading(HKEY root, const char *subkey, UniqueKey *key);

// The value's type and bytes as stored (strings in UTF-16LE), or why it could not be read.
RawValue ReadValue(HKEY key, const char *name);
RawValue ReadValue(HKEY root, const char *subkey, const char *name);

// The text of a REG_SZ or REG_EXPAND_SZ value in the ANSI code page, up to its first zero or
// its end, for a path that is to be opened.
std::string AnsiText(const RawValue &value);
