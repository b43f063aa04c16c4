// install and uninstall: the registry steps that the module's rundll32 commands run, with one
// line for each step and its Win32 code in place of the boxes. install first makes sure that the
// LSA will be able to load what it registers.
#include <stdio.h>

#include <string>

#include "setup/registry_steps.h"
#include "setup/warning_text.h"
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

void PrintStep(void *context, int index, SetupResult result) {
  StepLines &lines = *static_cast<StepLines *>(context);
  if (result) {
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
  const char *advice = Advice(result.code, lines.uninstalling);
  printf("error: %s: %s%s%s\n", warning, ErrorText(DWORD(result.code)).c_str(),
         advice == nullptr ? "" : "; ", advice == nullptr ? "" : advice);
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
  if (!RunSetupSteps(kInstallSteps, &PrintStep, &lines)) {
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
  if (!RunSetupSteps(kUninstallSteps, &PrintStep, &lines) && !lines.source_was_gone) {
    fprintf(stderr, "lexsieve: uninstall failed; a step that succeeded stays in place, and "
                    "running uninstall again is harmless\n");
    return kFailed;
  }
  printf("uninstalled: restart the machine, and the LSA no longer loads Lexsieve; then delete "
         "%s\n",
         ModulePath().c_str());
  return kDone;
}
