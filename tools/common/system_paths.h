// Where the modules, the word list and the store meet on this machine: the system directory as
// this process sees it, and the files that the LSA's packages read there. Wide, so that each is
// named as the system names it; the programs and the tests' harness take them from here.
#pragma once

#include <string>

#include "tools/common/module_file.h"

namespace system_paths {

// The system directory without a trailing backslash, or L"" when it cannot be had.
std::wstring Directory();

// Lexsieve.dll or LexsieveHashes.dll in it, where the LSA loads them from.
std::wstring Module(ModuleKind module = ModuleKind::kWordList);

// allwords, which Lexsieve.dll screens against, and allhashes, LexsieveHashes.dll's store.
std::wstring WordList();
std::wstring HashStore();

}  // namespace system_paths

// A 32-bit program on 64-bit Windows: the system directory it is shown is SysWOW64, not the
// System32 from which the 64-bit LSA loads the modules and reads their files.
bool RunsUnderWow64();
