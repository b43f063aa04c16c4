// Lines into the installer's log (msiexec /l*v), from any of the package's actions.
#pragma once

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

// One line, as it is: no part of it is taken for a property.
void LogLine(MSIHANDLE install, const std::string &text);
// An error: the same line, which an installation with a user interface also shows in a box.
void LogError(MSIHANDLE install, const std::string &text);

// A property's value (for a deferred or rollback action, "CustomActionData"), "" when unset.
std::wstring PropertyOf(MSIHANDLE install, const wchar_t *name);
// The log is written in the ANSI code page: a wide text goes in as AnsiOf (win32_text.h) makes it.

