// install and uninstall: the registry steps that the module's rundll32 commands run, with one
// line for each step and its Win32 code in place of the boxes. The package list is edited by the
// program's own form of the step (package_list_step.h), which reads and writes it whole; the
// event source by the module's. install first makes sure that the LSA will be able to load what
// it registers.
#include <stdio.h>

#include <string>

#include "common/names.h"
#include "setup/registry_steps.h"
#include "setup/warning_text.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/package_list_step.h"
#include "tools/lexsieve/status/ansi_text.h"
#include "tools/lexsieve/system_files.h"
#include "tools/lexsieve/verbs.h"
#include "tools/try/module_check.h"

namespace {

const int kDone = 0;
const int kFailed = 1;

// What each step of kInstallSteps and kUninstallSteps does, as its line says.
const char *const kInstallStepTexts[kSetupStepCount] = {
    "Lexsieve listed in Notification Packages under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa",
    "event source Verbwarden registered under the Security log"};
const char *const kUninstallStepTexts[kSetupStepCount] = {
    "Lexsieve not listed in Notification Packages under "
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa",
    "event source Verbwarden removed from the Security log"};

const char kEventSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\" kEventSourceName;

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
std::string SubkeyInTheWay() {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_ENUMERATE_SUB_KEYS, key.put()) !=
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

StepOutcome AddPackage() { return OutcomeOf(AddToPackageList(), kAddPackageWarning); }
StepOutcome RemovePackage() { return OutcomeOf(RemoveFromPackageList(), kRemovePackageWarning); }
StepOutcome AddSource() { return OutcomeOf(AddEventSource()); }

StepOutcome RemoveSource() {
  StepOutcome outcome = OutcomeOf(RemoveEventSource());
  if (outcome.code != ERROR_ACCESS_DENIED) return outcome;
  const std::string subkey = SubkeyInTheWay();
  if (!subkey.empty()) {
    outcome.detail = std::string("the key HKLM\\") + kEventSourceKey + " holds a subkey, " +
                     subkey +
                     ", and setup deletes only a key that holds none; nothing of Lexsieve's is "
                     "in it: see what put it there, delete it by hand, then run lexsieve "
                     "uninstall again";
  }
  return outcome;
}

typedef StepOutcome (*ProgramStep)();

// As kInstallSteps and kUninstallSteps, in the same order.
const ProgramStep kProgramInstallSteps[kSetupStepCount] = {&AddPackage, &AddSource};
const ProgramStep kProgramUninstallSteps[kSetupStepCount] = {&RemovePackage, &RemoveSource};

struct StepLines {
  const char *const *texts;
  bool uninstalling;
  bool source_was_gone;  // set when uninstall found no event source to remove
};

// What an administrator does about the codes that setup meets.
const char *Advice(LONG code, bool uninstalling) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return "run lexsieve as an administrator";
    case ERROR_MORE_DATA:
      return uninstalling ? "the package list is longer than the 255 bytes that setup edits; "
                            "take Lexsieve out of it by hand"
                          : "the package list would be longer than the 255 bytes that setup "
                            "edits; add Lexsieve to it by hand";
    default: return nullptr;
  }
}

void PrintStep(StepLines &lines, int index, const StepOutcome &result) {
  if (result.code == ERROR_SUCCESS) {
    printf("ok: %s (code 0)\n", lines.texts[index]);
    return;
  }
  // Removing an event source that is not registered fails as a step, as the rundll32 command
  // reports it; for the program it is what was asked, so that uninstall run again is done too.
  if (lines.uninstalling && index == kSetupStepCount - 1 && result.code == ERROR_FILE_NOT_FOUND) {
    lines.source_was_gone = true;
    printf("ok: event source Verbwarden was not registered (code %ld)\n", long(result.code));
    return;
  }
  char warning[256];
  ComposeSetupWarning(warning, sizeof warning, result.warning, result.code);
  if (!result.detail.empty()) {
    printf("error: %s: %s\n", warning, result.detail.c_str());
    return;
  }
  const char *advice = Advice(result.code, lines.uninstalling);
  printf("error: %s: %s%s%s\n", warning, ErrorText(DWORD(result.code)).c_str(),
         advice == nullptr ? "" : "; ", advice == nullptr ? "" : advice);
}

// Runs the steps in order and stops at the first that fails, as RunSetupSteps does.
bool RunSteps(const ProgramStep *steps, StepLines &lines) {
  for (int i = 0; i < kSetupStepCount; ++i) {
    const StepOutcome outcome = steps[i]();
    PrintStep(lines, i, outcome);
    if (outcome.code != ERROR_SUCCESS) return false;
  }
  return true;
}

bool TakesNoArguments(const char *verb, const Arguments &arguments) {
  if (arguments.empty()) return true;
  fprintf(stderr, "lexsieve: %s takes no arguments (got %ls)\n", verb, arguments[0].c_str());
  return false;
}

const char *BuildFolder(WORD machine) {
  return machine == kMachineX64 ? "build/win64" : "build/win32";
}

// The LSA loads only a module of its own processor from System32: registering anything else is
// registering a filter that silently never runs.
bool ModuleIsLoadable() {
  const char *own = MachineName(OwnMachine());
  if (RunsUnderWow64()) {
    fprintf(stderr,
            "lexsieve: install: this is the 32-bit lexsieve on 64-bit Windows, which is shown "
            "SysWOW64 in place of the System32 that the LSA loads from; run the x64 lexsieve "
            "(build/win64/lexsieve.exe)\n");
    return false;
  }
  const ModuleCheck check = CheckModuleFile(SystemModulePath(), OwnMachine());
  if (check.verdict == ModuleVerdict::kUsable) return true;
  fprintf(stderr,
          "lexsieve: install: %s: %s; nothing registered. Copy the %s Lexsieve.dll "
          "(%s/Lexsieve.dll) into %s, then run lexsieve install again\n",
          ModulePath().c_str(), check.reason.c_str(), own, BuildFolder(OwnMachine()),
          SystemDirectory().c_str());
  return false;
}

}  // namespace

int RunInstall(const Arguments &arguments) {
  if (!TakesNoArguments("install", arguments)) return kUsageError;
  if (!ModuleIsLoadable()) return kFailed;
  StepLines lines = {kInstallStepTexts, false, false};
  if (!RunSteps(kProgramInstallSteps, lines)) {
    fprintf(stderr, "lexsieve: install failed; a step that succeeded stays in place, and running "
                    "install again is harmless\n");
    return kFailed;
  }
  printf("installed: restart the machine, and the LSA loads Lexsieve when it starts; then run "
         "lexsieve status\n");
  return kDone;
}

int RunUninstall(const Arguments &arguments) {
  if (!TakesNoArguments("uninstall", arguments)) return kUsageError;
  StepLines lines = {kUninstallStepTexts, true, false};
  if (!RunSteps(kProgramUninstallSteps, lines) && !lines.source_was_gone) {
    fprintf(stderr, "lexsieve: uninstall failed; a step that succeeded stays in place, and "
                    "running uninstall again is harmless\n");
    return kFailed;
  }
  printf("uninstalled: restart the machine, and the LSA no longer loads Lexsieve; then delete "
         "%s\n",
         ModulePath().c_str());
  return kDone;
}
