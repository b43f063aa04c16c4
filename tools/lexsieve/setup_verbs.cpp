// install and uninstall, install-hashes and uninstall-hashes: the registry steps that the
// module's rundll32 commands run, for Lexsieve or for LexsieveHashes, with one line for each step
// and its Win32 code in place of the boxes. The package list is edited by the program's own form
// of the step (package_list_step.h), which reads and writes it whole; the event source by
// setup's steps, the module's own for Lexsieve. Installing first makes sure that the LSA will be
// able to load what it registers, and for LexsieveHashes that it has a store to screen with.
#include <stdio.h>

#include <string>

#include "names/names.h"
#include "setup/registry_steps.h"
#include "setup/warning_text.h"
#include "tools/common/module_gate.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/package_list_step.h"
#include "tools/lexsieve/status/lsa_process.h"
#include "tools/lexsieve/status/registry_read.h"
#include "tools/lexsieve/store_in_place.h"
#include "tools/lexsieve/verbs.h"

namespace {

const int kDone = 0;
const int kFailed = 1;

// The breached-password package's event source, registered as setup registers the module's:
// its texts in the package itself.
const char kHashesSourceKey[] = kSecurityLogRegistryKey kHashesEventSourceName;
const char kHashesMessageFile[] = kMessageFileFolder kHashesModuleFileName;

SetupResult AddHashesSource() {
  return AddEventSourceOf(kHashesSourceKey, kHashesMessageFile, kHashesTypesSupported);
}
SetupResult RemoveHashesSource() { return RemoveEventSourceOf(kHashesSourceKey); }

// What setup registers for one package, and the verbs that do it.
struct Package {
  ModuleKind module;
  const char *name;        // in the package list
  const char *source;      // the event source
  const char *source_key;  // its key under HKLM
  const char *install_verb;
  const char *uninstall_verb;
  SetupStep add_source;
  SetupStep remove_source;
  const PackageNames &names;  // as status's checks name it
};

const char kLexsieveSourceKey[] = kSecurityLogRegistryKey kEventSourceName;

const Package kLexsieve = {
    ModuleKind::kWordList, kPackageName, kEventSourceName, kLexsieveSourceKey, "install",
    "uninstall", &AddEventSource, &RemoveEventSource, kWordListNames};
const Package kHashes = {
    ModuleKind::kHashes, kHashesPackageName, kHashesEventSourceName, kHashesSourceKey,
    "install-hashes", "uninstall-hashes", &AddHashesSource, &RemoveHashesSource, kHashesNames};

// One step's outcome as the program reports it.
struct StepOutcome {
  LONG code;
  const char *warning;  // as "Error installing notification entry"
  std::string detail;   // what is in the way, where the code alone does not tell it
};

StepOutcome OutcomeOf(SetupResult result) { return {result.code, result.warning, ""}; }

StepOutcome OutcomeOf(const PackageListStep &step, const char *warning) {
  return {step.code, warning, step.refusal};
}

// RegDeleteKey deletes only a key without subkeys, and answers 5 for one with, as it does
// without rights: the name of the first subkey, or "" when there is none.
std::string SubkeyInTheWay(const char *source_key) {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, source_key, 0, KEY_ENUMERATE_SUB_KEYS, key.put()) !=
      ERROR_SUCCESS) {
    return "";
  }
  wchar_t name[256];
  DWORD length = 256;
  if (RegEnumKeyExW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    return "";
  }
  return AnsiOf(std::wstring(name, length));
}

StepOutcome AddPackage(const Package &package) {
  return OutcomeOf(AddToPackageList(package.name, package.install_verb), kAddPackageWarning);
}

StepOutcome RemovePackage(const Package &package) {
  return OutcomeOf(RemoveFromPackageList(package.name, package.uninstall_verb),
                   kRemovePackageWarning);
}

StepOutcome AddSource(const Package &package) { return OutcomeOf(package.add_source()); }

StepOutcome RemoveSource(const Package &package) {
  StepOutcome outcome = OutcomeOf(package.remove_source());
  if (outcome.code != ERROR_ACCESS_DENIED) return outcome;
  const std::string subkey = SubkeyInTheWay(package.source_key);
  if (!subkey.empty()) {
    outcome.detail = std::string("the key HKLM\\") + package.source_key + " holds a subkey, " +
                     subkey + ", and setup deletes only a key that holds none; nothing of " +
                     package.name + "'s is in it: see what put it there, delete it by hand, " +
                     "then run lexsieve " + package.uninstall_verb + " again";
  }
  return outcome;
}

typedef StepOutcome (*ProgramStep)(const Package &);

// As kInstallSteps and kUninstallSteps, in the same order.
const ProgramStep kProgramInstallSteps[kSetupStepCount] = {&AddPackage, &AddSource};
const ProgramStep kProgramUninstallSteps[kSetupStepCount] = {&RemovePackage, &RemoveSource};

struct StepLines {
  const Package &package;
  bool uninstalling;
  bool source_was_gone;  // set when uninstall found no event source to remove
};

// What each step does, as its line says.
std::string StepText(const StepLines &lines, int index) {
  const Package &package = lines.package;
  if (index == 0) {
    return std::string(package.name) + (lines.uninstalling ? " not listed" : " listed") +
           " in Notification Packages under " + kLsaRegistryKeyText;
  }
  return std::string("event source ") + package.source +
         (lines.uninstalling ? " removed from" : " registered under") + " the Security log";
}

// What an administrator does about the codes that setup meets.
std::string Advice(LONG code, const StepLines &lines) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return "run lexsieve as an administrator";
    case ERROR_MORE_DATA:
      return lines.uninstalling
                 ? std::string("the package list is longer than the 255 bytes that setup "
                               "edits; take ") +
                       lines.package.name + " out of it by hand"
                 : std::string("the package list would be longer than the 255 bytes that setup "
                               "edits; add ") +
                       lines.package.name + " to it by hand";
    default: return "";
  }
}

void PrintStep(StepLines &lines, int index, const StepOutcome &result) {
  if (result.code == ERROR_SUCCESS) {
    PrintAnsi(stdout, "ok: %s (code 0)\n", StepText(lines, index).c_str());
    return;
  }
  // Removing an event source that is not registered fails as a step, as the rundll32 command
  // reports it; for the program it is what was asked, so that uninstall run again is done too.
  if (lines.uninstalling && index == kSetupStepCount - 1 && result.code == ERROR_FILE_NOT_FOUND) {
    lines.source_was_gone = true;
    PrintAnsi(stdout, "ok: event source %s was not registered (code %ld)\n", lines.package.source,
           long(result.code));
    return;
  }
  char warning[256];
  ComposeSetupWarning(warning, sizeof warning, result.warning, result.code);
  if (!result.detail.empty()) {
    PrintAnsi(stdout, "error: %s: %s\n", warning, result.detail.c_str());
    return;
  }
  const std::string advice = Advice(result.code, lines);
  PrintAnsi(stdout, "error: %s: %s%s%s\n", warning, ErrorText(DWORD(result.code)).c_str(),
         advice.empty() ? "" : "; ", advice.c_str());
}

// Runs the steps in order and stops at the first that fails, as RunSetupSteps does.
bool RunSteps(const ProgramStep *steps, StepLines &lines) {
  for (int i = 0; i < kSetupStepCount; ++i) {
    const StepOutcome outcome = steps[i](lines.package);
    PrintStep(lines, i, outcome);
    if (outcome.code != ERROR_SUCCESS) return false;
  }
  return true;
}

bool TakesNoArguments(const char *verb, const Arguments &arguments) {
  if (arguments.empty()) return true;
  PrintUtf8(stderr, "lexsieve: %s takes no arguments (got %s)\n", verb,
            Utf8Of(arguments[0]).c_str());
  return false;
}

std::string SystemModuleFile(const Package &package) {
  return AnsiOf(system_paths::Module(package.module));
}

// The LSA loads only a module of its own processor from System32: registering anything else is
// registering a filter that silently never runs.
bool ModuleIsLoadable(const Package &package) {
  if (RunsUnderWow64()) {
    PrintAnsi(stderr, "lexsieve: %s: nothing registered: %s\n", package.install_verb,
              kWow64Refusal);
    return false;
  }
  const ModuleCheck check =
      CheckModuleFile(system_paths::Module(package.module), OwnMachine(), package.module);
  if (check.verdict == ModuleVerdict::kUsable) return true;
  // What the administrator has: the package, which carries both modules, or the build's files.
  const char *own = MachineName(OwnMachine());
  const char *file = ModuleFileName(package.module);
  PrintAnsi(stderr,
            "lexsieve: %s: %s: %s; nothing registered. Copy the %s build of %s (in the %s "
            "package, Lexsieve-%s.msi) into %s, then run lexsieve %s again\n",
            package.install_verb, SystemModuleFile(package).c_str(),
            check.reason.c_str(), own, file, own, own, AnsiOf(system_paths::Directory()).c_str(),
            package.install_verb);
  return false;
}

// Listed without a store it can use, the package accepts every password and writes an error
// event at every password change.
bool StoreIsUsable() {
  const std::wstring path = system_paths::HashStore();
  const StoreInPlace store = CheckStoreInPlace(path);
  if (store.usable) return true;
  PrintAnsi(stderr,
          "lexsieve: install-hashes: %s: %s; nothing registered: without a usable store "
          "LexsieveHashes accepts every password and writes an event at every password change. "
          "Place a store with lexsieve update-hashes STORE (lexsieve build-hashes makes one), "
          "then run lexsieve install-hashes again\n",
          AnsiOf(path).c_str(), store.problem.c_str());
  return false;
}

// What install writes, read back whole: the same before and after means it changed nothing.
struct Registrations {
  RawValue packages, message_file, types_supported;
};

bool SameValue(const RawValue &a, const RawValue &b) {
  return a.status == b.status && a.type == b.type && a.bytes == b.bytes;
}

Registrations ReadRegistrations(const Package &package) {
  return {ReadValue(HKEY_LOCAL_MACHINE, kLsaRegistryKey, "Notification Packages"),
          ReadValue(HKEY_LOCAL_MACHINE, package.source_key, "EventMessageFile"),
          ReadValue(HKEY_LOCAL_MACHINE, package.source_key, "TypesSupported")};
}

bool SameRegistrations(const Registrations &a, const Registrations &b) {
  return SameValue(a.packages, b.packages) && SameValue(a.message_file, b.message_file) &&
         SameValue(a.types_supported, b.types_supported);
}

// Without its list the module accepts every password and writes an event at every change.
void WarnOfNoWordList() {
  const std::wstring list = system_paths::WordList();
  if (GetFileAttributesW(list.c_str()) != INVALID_FILE_ATTRIBUTES ||
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    return;
  }
  PrintAnsi(stdout,
            "warning: %s is not there: until a list is put there, Lexsieve accepts every "
            "password and writes an event at every password change; put one in place with "
            "lexsieve update-list FILE\n",
            AnsiOf(list).c_str());
}

// The closing line: what changed, and whether the running LSA screens with it yet.
void PrintInstalled(const Package &package, bool changed) {
  const LsaModule lsa = InspectLsaProcess(package.names).state;
  if (!changed) {
    PrintAnsi(stdout, "already installed: nothing changed%s%s\n",
              lsa == LsaModule::kNotLoaded ? "; " : "",
              lsa == LsaModule::kNotLoaded ? NotLoadedYet(package.names).c_str() : "");
    return;
  }
  // The LSA loads its packages when it starts: only one that listed the package at its last
  // start has it already.
  if (lsa == LsaModule::kLoaded) {
    PrintAnsi(stdout, "installed: the running LSA has loaded %s already; run lexsieve status\n",
              package.names.module_file);
  } else {
    PrintAnsi(stdout, "installed: %s; restart the machine, then run lexsieve status\n",
              NotLoadedYet(package.names).c_str());
  }
}

int Install(const Package &package, const Arguments &arguments) {
  if (!TakesNoArguments(package.install_verb, arguments)) return kUsageError;
  if (!ModuleIsLoadable(package)) return kFailed;
  if (package.module == ModuleKind::kHashes && !StoreIsUsable()) return kFailed;
  const Registrations before = ReadRegistrations(package);
  StepLines lines = {package, false, false};
  if (!RunSteps(kProgramInstallSteps, lines)) {
    PrintAnsi(stderr,
            "lexsieve: %s failed; a step that succeeded stays in place, and running %s again is "
            "harmless\n",
            package.install_verb, package.install_verb);
    return kFailed;
  }
  if (package.module == ModuleKind::kWordList) WarnOfNoWordList();
  PrintInstalled(package, !SameRegistrations(before, ReadRegistrations(package)));
  return kDone;
}

int Uninstall(const Package &package, const Arguments &arguments) {
  if (!TakesNoArguments(package.uninstall_verb, arguments)) return kUsageError;
  StepLines lines = {package, true, false};
  if (!RunSteps(kProgramUninstallSteps, lines) && !lines.source_was_gone) {
    PrintAnsi(stderr,
            "lexsieve: %s failed; a step that succeeded stays in place, and running %s again is "
            "harmless\n",
            package.uninstall_verb, package.uninstall_verb);
    return kFailed;
  }
  PrintAnsi(stdout,
            "uninstalled: restart the machine, and the LSA no longer loads %s; then delete %s\n",
            package.name, SystemModuleFile(package).c_str());
  return kDone;
}

}  // namespace

int RunInstall(const Arguments &arguments) { return Install(kLexsieve, arguments); }
int RunUninstall(const Arguments &arguments) { return Uninstall(kLexsieve, arguments); }
int RunInstallHashes(const Arguments &arguments) { return Install(kHashes, arguments); }
int RunUninstallHashes(const Arguments &arguments) { return Uninstall(kHashes, arguments); }

// What VERB --help adds to the verb table's usage and summary.
const char kInstallHelp[] =
    "Checks that the system directory holds Lexsieve.dll built for this processor, then lists\n"
    "Lexsieve in Notification Packages under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa\n"
    "(every other entry kept) and registers the event source Verbwarden under the Security\n"
    "log, one line per step with its Win32 code. Run it as an administrator, then restart.\n"
    "Exit status: 0 done (a restart loads the change), 1 refused (nothing registered) or a step\n"
    "failed (a step that succeeded stays; running it again is harmless), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUninstallHelp[] =
    "Takes Lexsieve out of Notification Packages and removes the event source Verbwarden, one\n"
    "line per step with its Win32 code. Run it as an administrator, then restart, and only\n"
    "then delete Lexsieve.dll.\n"
    "Exit status: 0 done (also when nothing was registered), 1 a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kInstallHashesHelp[] =
    "Checks that the system directory holds LexsieveHashes.dll built for this processor and a\n"
    "usable store allhashes, then lists LexsieveHashes in Notification Packages and registers\n"
    "its event source, as install does for Lexsieve. Run it as an administrator, then restart.\n"
    "Exit status: 0 done, 1 refused (nothing registered) or a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUninstallHashesHelp[] =
    "Takes LexsieveHashes out of Notification Packages and removes its event source, as\n"
    "uninstall does for Lexsieve; Lexsieve stays listed.\n"
    "Exit status: 0 done (also when nothing was registered), 1 a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
