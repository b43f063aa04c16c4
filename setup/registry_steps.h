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

// Where an event source of the Security log is registered, under HKLM, and the folder of the
// message file it names; a package's source key and file are these followed by its names.
#define kSecurityLogKey "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\"
#define kMessageFileFolder "%SystemRoot%\\System32\\"

// The event-source steps for any package's source: its key, the EventMessageFile value and the
// TypesSupported value; AddEventSource and RemoveEventSource take them for the module's own.
// Defined here, inline, so that the module's steps compile to what their constants make of
// them.
const int kMessageFileBufferSize = 80;

template <DWORD kMessageFileSize>
inline SetupResult AddEventSourceOf(const char *source_key,
                                    const char (&message_file_path)[kMessageFileSize],
                                    const DWORD &types_supported) {
  HKEY key = NULL;
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, source_key, 0, NULL, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, NULL, &key, NULL);
  if (code == ERROR_SUCCESS) {
    char message_file[kMessageFileBufferSize];
    static_assert(kMessageFileSize <= sizeof message_file, "the message file path fits");
    for (unsigned i = 0; i < kMessageFileSize; ++i) message_file[i] = message_file_path[i];
    code = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE *>(message_file), kMessageFileSize);
    if (code == ERROR_SUCCESS) {
      code = RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                            reinterpret_cast<const BYTE *>(&types_supported),
                            sizeof types_supported);
    }
    RegCloseKey(key);
  }
  return {code, "Error installing event log entry"};
}

inline SetupResult RemoveEventSourceOf(const char *source_key) {
  // An absent key fails too: unlike the package name, the source is not taken as already gone.
  return {RegDeleteKeyA(HKEY_LOCAL_MACHINE, source_key), "Error removing event log entry"};
}

// The steps of install and of uninstall, in their order: the package list comes first, and the
// event source is only added once the package is listed.
const int kSetupStepCount = 2;
extern const SetupStep kInstallSteps[kSetupStepCount];
extern const SetupStep kUninstallSteps[kSetupStepCount];

// Runs the steps in order, handing each outcome to report, and stops at the first that fails: a
// step that succeeded is not undone. True when every step succeeded.
typedef void (*SetupReport)(void *context, int index, SetupResult result);
bool RunSetupSteps(const SetupStep *steps, SetupReport report, void *context);
