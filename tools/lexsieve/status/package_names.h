// The names under which each of Lexsieve's two notification packages meets the LSA, the event
// log and the administrator. The checks that both packages have (module, package list, event
// source, running LSA, load events) are written once and told which package they look at.
// Platform-free.
#pragma once

#include <string>

struct PackageNames {
  bool hashes;               // LexsieveHashes.dll, the breached-password store's module
  const char *package;       // its name in "Notification Packages": the module's name
  const char *module_file;   // "Lexsieve.dll"
  const char *event_source;  // its source under the Security log
  const char *install;       // the verb that lists it and registers its source
  const char *key_prefix;    // before each of its checks' JSON keys
  const char *title_prefix;  // before each of its checks' printed titles
  unsigned types_supported;  // the event types its module writes, as TypesSupported names them
  // How to tell by hand whether the running LSA has loaded it.
  const char *by_hand;
};

extern const PackageNames kWordListNames;
extern const PackageNames kHashesNames;

// "hashes_module" for "module" of the breached-password package; "module" for the word list's.
std::string KeyOf(const PackageNames &names, const char *key);
std::string TitleOf(const PackageNames &names, const char *title);
