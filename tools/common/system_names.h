// The names under which Lexsieve's files and registry entries are found on a machine, for the
// programs, the package's custom actions and the tests. The module spells the ones it uses in
// its own sources, which stay as they are; these build on its package and source names
// (names/names.h).
#pragma once

#include "names/names.h"

// The two modules' files in the system directory.
#define kModuleFileName kPackageName ".dll"
#define kHashesModuleFileName kHashesPackageName ".dll"

// What they read there: the word list, and the breached-password store.
#define kWordListFileName "allwords"
#define kHashStoreFileName "allhashes"

// The LSA's key under HKLM, which holds "Notification Packages" and RunAsPPL, as the calls take
// it and as the messages show it.
#define kLsaRegistryKey "SYSTEM\\CurrentControlSet\\Control\\Lsa"
#define kLsaRegistryKeyText "HKLM\\" kLsaRegistryKey

// The parent under HKLM of the event sources of the Security log, with its trailing backslash: a
// source's key is this followed by its name.
#define kSecurityLogRegistryKey "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\"

// The event types each module writes, which its source's TypesSupported names: Lexsieve.dll error
// events alone (1, setup's own value), LexsieveHashes.dll errors (1), warnings (2) and information
// (4) for its store in use and each breached password.
#define kWordListTypesSupported 1
#define kHashesTypesSupported 7

// Wide forms are L"" followed by the name: adjacent literals join as the wide one.
