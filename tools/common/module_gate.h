// Whether a file is a Lexsieve module that may be loaded, told before the system sees any of its
// bytes: the file is opened once, held open against writing, renaming and deletion, read whole
// through that handle and checked by the module-file reader (tools/common/module_file.h). Only a
// file that passes is loaded, and it is loaded while still held, so what was checked is what
// the loader maps.
//
// For the programs that ask about a module: the dry run checks and loads the one it screens
// with; installing asks whether the system directory holds a Lexsieve module for this
// processor; a status report shows the verdict, the machine and the version.
#pragma once

#include <windows.h>

#include <string>

#include "tools/common/module_file.h"
#include "tools/common/owners.h"

enum class ModuleVerdict {
  kUsable,        // a sound Lexsieve module for the machine asked about
  kNotFound,      // no such file or folder
  kUnreadable,    // it could not be opened or read (error says why)
  kNotAnImage,    // no PE header
  kDamaged,       // a header, table, directory or resource that does not hold up
  kNotADll,       // a program
  kNotLexsieve,   // a DLL without Lexsieve's version block, event texts or PasswordFilter, or
                  // the other of Lexsieve's two modules than the one asked for
  kWrongMachine,  // a sound Lexsieve module, built for another machine
};

struct ModuleCheck {
  ModuleVerdict verdict = ModuleVerdict::kUnreadable;
  // One line for the administrator, without the path: "not found", "not a Lexsieve module: its
  // message table lacks event 3", "wrong architecture: the module is built for x64, not x86".
  // Empty when usable.
  std::string reason;
  ModuleKind module = ModuleKind::kWordList;  // which one, when usable
  WORD machine = 0;     // the file header's machine, when there is one
  std::string version;  // the version block's fixed-part file version ("1.0.0.1"), when read
  DWORD error = 0;      // the system's error, for kNotFound and kUnreadable
  // The texts of events 1 to 4 as the module's message table holds them; set when usable.
  std::string event_texts[kModuleEventCount];
  // The file, held from its first read until LoadCheckedModule: others may read it, but neither
  // write, rename nor delete it. Empty unless the verdict is kUsable.
  UniqueFile file;
};

// The machine this program is built for, and the one the system's own processes run on (for a
// 32-bit program on 64-bit Windows, the latter is x64).
WORD OwnMachine();
WORD NativeMachine();

// "Lexsieve.dll" or "LexsieveHashes.dll".
const char *ModuleFileName(ModuleKind module);

// Checks the file at path (a full path: the loader would search elsewhere for a bare name) as
// that Lexsieve module for machine.
ModuleCheck CheckModuleFile(const std::wstring &path, WORD machine = OwnMachine(),
                            ModuleKind wanted = ModuleKind::kWordList);

// The same for a module given by name, which may be either of the two.
ModuleCheck CheckEitherModuleFile(const std::wstring &path, WORD machine = OwnMachine());

// Loads a module that CheckModuleFile found usable, from the same path, and only then lets go
// of the file. Null, with the system's error in *error, when the loader refuses it.
UniqueModule LoadCheckedModule(const std::wstring &path, ModuleCheck *check, DWORD *error);
