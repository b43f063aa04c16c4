#include "tools/lexsieve/status/hashes_status.h"

#include <windows.h>

#include "tools/common/system_names.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/event_source_check.h"
#include "tools/lexsieve/status/hash_store_check.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/lsa_process.h"
#include "tools/lexsieve/status/module_file_check.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/package_module.h"
#include "tools/lexsieve/status/registry_read.h"
#include "tools/lexsieve/status/self_check.h"

namespace {

const char kSourceKey[] = kSecurityLogRegistryKey;

bool Exists(const std::wstring &path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Only a key that is certainly missing counts as unregistered. Access denied, for example, counts
// as registered, so the full checks run and report it instead of a line saying "not installed".
bool SourceRegistered() {
  UniqueKey key;
  return OpenKeyForReading(HKEY_LOCAL_MACHINE,
                           (kSourceKey + std::string(kHashesNames.event_source)).c_str(),
                           &key) != ERROR_FILE_NOT_FOUND;
}

Check NotInstalled(const std::string &module, bool module_there) {
  Check check = MakeCheck("hashes", "breached-password screening", Outcome::kOk, "");
  // It tells only that the second package is absent: no finding about either package's
  // screening.
  check.package = Package::kWordList;
  check.message = "not installed";
  if (module_there) {
    check.message += ": " + module + " is there, but LexsieveHashes is not listed, nor its event "
                     "source registered, nor a store in place";
  }
  check.message += "; to screen passwords against a store of breached ones, put one in place "
                   "with lexsieve update-hashes STORE and run lexsieve install-hashes, then "
                   "restart";
  AddText(&check, "state", "not_installed");
  return check;
}

// A store with neither the entry nor the event source is what a removal that keeps the
// administrator's data leaves (the packages' removal does): nothing screens with it, which is a
// choice to make, not a fault of the word list's screening.
Check StoreLeftBehind(const std::string &store) {
  Check check = MakeCheck("hashes", "breached-password screening", Outcome::kWarning,
                          "a breached-password store is in place but no package screens with "
                          "it: run lexsieve install-hashes to screen with it, or delete it");
  check.package = Package::kWordList;
  AddText(&check, "state", "store_not_screened");
  AddText(&check, "path", store);
  return check;
}

// Marks a finding as this package's before it joins the list.
Check Hashes(Check check) {
  check.package = Package::kHashes;
  return check;
}

}  // namespace

bool CollectHashesStatus(const RawValue &value, const ProtectionState &protection,
                         const SystemLog &log, uint32_t started, bool verify,
                         std::vector<Check> *checks) {
  const std::wstring module_path = SystemPackageModulePath(kHashesNames);
  const std::wstring store = system_paths::HashStore();
  const PackageList packages = AnalysePackageList(value, kHashesNames);
  // The packages put LexsieveHashes.dll in place whether or not a store is given: the module
  // alone is no sign that anyone meant it to screen.
  const bool named = NamesLexsieve(packages) || packages.listing == PackageListing::kHidden;
  if (!named && !SourceRegistered()) {
    checks->push_back(Exists(store) ? StoreLeftBehind(AnsiOf(store))
                                    : NotInstalled(AnsiOf(module_path), Exists(module_path)));
    return false;
  }

  bool module_usable = false;
  checks->push_back(Hashes(ModuleFileCheck(module_path, &module_usable, kHashesNames)));
  checks->push_back(Hashes(PackageListCheck(packages, kHashesNames)));
  checks->push_back(Hashes(EventSourceCheck(kHashesNames)));
  const LsaProcess lsa = InspectLsaProcess(kHashesNames);
  checks->push_back(Hashes(LsaLoadedCheck(lsa, packages, protection, kHashesNames)));
  checks->push_back(Hashes(
      LoadEventCheck(FindLoadFailure(log.records, started, kHashesNames), log.error, kHashesNames)));

  StoreSelfCheck self_check;
  checks->push_back(HashStoreCheck(store, verify, &self_check));
  if (!module_usable) {
    checks->push_back(HashesSelfCheckNotRun("the module cannot be used (see above)"));
  } else if (checks->back().outcome == Outcome::kError) {
    checks->push_back(HashesSelfCheckNotRun("the store cannot be used (see above)"));
  } else if (self_check.password.empty()) {
    checks->push_back(HashesSelfCheckNotRun(
        "the store's header names no self-check password of 1 to 64 printable characters"));
  } else {
    checks->push_back(HashesSelfCheck(module_path, self_check));
  }
  return lsa.state == LsaModule::kLoaded;
}
