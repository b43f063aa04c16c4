// Where the module, the word list and the program meet on this machine.
#pragma once

#include <windows.h>

#include <string>

// The system directory as this process sees it, without a trailing backslash, or "" when it
// cannot be had.
std::string SystemDirectory();

// "Lexsieve.dll" and "allwords" in it.
std::string ModulePath();
std::string WordListPath();
// "allhashes", the breached-password store that LexsieveHashes.dll screens against.
std::string HashStorePath();

// A 32-bit program on 64-bit Windows: the system directory it is shown is SysWOW64, not the
// System32 from which the 64-bit LSA loads the module and reads the list.
bool RunsUnderWow64();

