// The breached-password store that was in place before the package ran, kept under a second name
// while the installation may still fail (and ClearLeftovers, which takes away what installations
// stopped before their end left beside the store and the word list): KeepStore makes the second name before update-hashes
// replaces the store, the rollback moves it back, and DropKeptStore, once the installation is
// committed, deletes it. A second link to the same file, not a copy: a store is many gigabytes.
#pragma once

#include <windows.h>

#include <string>

// "allhashes.kept-by-package" beside "allhashes".
std::wstring KeptStorePath(const std::wstring &store);

// Renames from over to in one step, written through, retrying for some seconds while a screening
// call holds the file; the Win32 code.
DWORD MoveIntoPlace(const std::wstring &from, const std::wstring &to);
