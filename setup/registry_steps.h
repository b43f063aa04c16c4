// The four setup steps that add and remove the module's two registry entries: the package name
// in the LSA's "Notification Packages" list, and the event-log source under the Security log.
// Each step opens or creates its key, uses it and closes it again, and tells its outcome to its
// caller, which reports it: the module's commands in warning boxes, the program in lines.
#pragma once

#include <windows.h>

// The outcome of one setup step: the Win32 code of the registry call that decided it, true when
// that is ERROR_SUCCESS, and the text that a failed step's warning shows before the code.
struct SetupResult {
  LONG code;
  const char *warning;  // as "Error installing notification entry"
  explicit operator bool() const { return code == ERROR_SUCCESS; }
};

typedef SetupResult (*SetupStep)();

// The warnings of the package-list steps, for the program's own form of those steps.
extern const char kAddPackageWarning[];
extern const char kRemovePackageWarning[];

SetupResult AddNotificationPackage();
SetupResult RemoveNotificationPackage();
SetupResult AddEventSource();
SetupResult RemoveEventSource();

// The steps of install and of uninstall, in their order: the package list comes first, and the
// event source is only added once the package is listed.
const int kSetupStepCount = 2;
extern const SetupStep kInstallSteps[kSetupStepCount];
extern const SetupStep kUninstallSteps[kSetupStepCount];

// Runs the steps in order, handing each outcome to report, and stops at the first that fails: a
// step that succeeded is not undone. True when every step succeeded.
typedef void (*SetupReport)(void *context, int index, SetupResult result);
bool RunSetupSteps(const SetupStep *steps, SetupReport report, void *context);
