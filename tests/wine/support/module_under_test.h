// The module that ./dev build produced, installed into the system directory of the test prefix as
// an administrator installs it, and the word list beside it.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

#include <string>

#include "tools/common/password_filter.h"

// Copies the built module into the system directory. Called once, before any test.
bool InstallModuleUnderTest();

// The installed module, loaded from the system directory on first use.
HMODULE LexsieveModule();
PasswordFilterRoutine PasswordFilterExport();

// The system directory's files (tools/common/system_paths.h) in the ANSI code page, for the
// tests' ANSI calls and for the lines of the programs they compare: the test prefix's system
// directory has no character outside it.
std::string SystemDirectory();
// The installed module's file, as the LSA and rundll32 find it.
std::string ModulePath();
std::string WordListPath();
std::string HashesModulePath();
std::string HashStorePath();

// Takes the breached-password package, LexsieveHashes.dll, out of the system directory, where
// another test program may have left it (MoveAside, since a process may have it loaded): for the
// dry runs of Lexsieve.dll alone, and for the status rows without it.
void RemoveHashesModule();

// Replaces "allwords" with exactly these bytes, or removes it.
void WriteWordList(const std::string &bytes);
void DeleteWordList();

// PasswordFilter with a real UNICODE_STRING that holds the password without a terminating zero,
// so that a read past Length would not find one either.
BOOLEAN Screen(const std::wstring &password);

// PasswordFilter with a password exactly as given, for the cases the LSA may hand over.
BOOLEAN ScreenRaw(USHORT length, USHORT maximum_length, PWSTR buffer);
