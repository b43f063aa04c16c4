// Whether a file is a Lexsieve module this program can load, told before any of its code runs:
// the PE header's machine field, then its version block and event texts read as data.
#pragma once

#include <windows.h>

#include <string>

// The machine this program is built for, and its name.
WORD OwnMachine();
const char *MachineName(WORD machine);

enum class ModuleVerdict {
  kUsable,
  kNotFound,
  kUnreadable,
  kNotAnImage,       // no PE header
  kNotADll,
  kWrongMachine,
  kNotLexsieve,      // no version block of Lexsieve's, or no event texts
};

struct ModuleCheck {
  ModuleVerdict verdict;
  WORD machine;        // when the header was read
  DWORD error;         // when the file could not be opened or read
  std::string reason;  // for kNotLexsieve
};

ModuleCheck CheckModuleFile(const std::string &path);
