// Either package's setup as lexsieve.exe runs it: the registry entries its verbs leave, read as
// one state, and the runs that both packages' tests make of their install and uninstall verbs.
#pragma once

#include <ostream>
#include <string>

#include "tests/wine/setup/setup_registry.h"
#include "tests/wine/support/program_run.h"

// LexsieveHashes' event-source key, beside Lexsieve's (kEventSourceKeyPath).
extern const char kHashesSourceKey[];

// One package's event-source key.
struct SourceKey {
  bool key;
  int values;  // -1 without the key
  RegistryValue message_file;
  RegistryValue types_supported;
};

SourceKey ReadSourceKey(const char *key);
// The key with the two values that install writes.
SourceKey Registered(const RegistryValue &message_file, const RegistryValue &types_supported);
// No key, as uninstall leaves it.
SourceKey Unregistered();
// The values count only where the key stands.
bool operator==(const SourceKey &a, const SourceKey &b);
void PrintTo(const SourceKey &state, std::ostream *out);

// The list of packages and both packages' event sources.
struct SetupState {
  RegistryValue packages;
  SourceKey lexsieve;
  SourceKey hashes;
};

SetupState ReadSetupState();
bool operator==(const SetupState &a, const SetupState &b);
void PrintTo(const SetupState &state, std::ostream *out);

// A file in a module's place that the LSA could not load.
struct ModuleCase {
  const char *name;
  std::string (*bytes)();  // null: no file
  std::string problem;     // as standard error names it
};

// The install verb's refusal of such a module in path: no step is run, standard error names the
// file and its problem and sends the administrator for the build of this processor (the
// module_file "Lexsieve.dll" or "LexsieveHashes.dll" in kOwnPackage), never into the source tree,
// and nothing is registered: the registry stands as before.
void ExpectModuleRefused(const ProgramRun &run, const char *verb, const std::string &path,
                         const char *module_file, const std::string &problem,
                         const SetupState &before);

// Each verb run twice on a list of scecli alone with no source: the second run finds its work
// done, changes nothing and succeeds; the second install says so and asks for no restart. The
// list and the package's source (source_key) end as they began.
void ExpectEachVerbHarmlessAgain(const char *install, const char *uninstall,
                                 const char *source_key);

// Lists with entries outside the ANSI code page (the rows of kStoredLists), read and written as
// they are stored, in UTF-16: install puts the package's name at the end and registers its
// source, uninstall leaves the list as it was stored and removes the source.
void ExpectStoredListsKept(const SavedSetupEntries &saved, const char *install,
                           const char *uninstall, const char *package, const char *source_key);
