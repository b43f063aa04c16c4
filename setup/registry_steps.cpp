#include "setup/registry_steps.h"

#include "common/names.h"
#include "setup/multi_sz.h"

namespace {

const char kLsaKey[] = "SYSTEM\\CurrentControlSet\\Control\\Lsa";
const char kPackagesValue[] = "Notification Packages";
const char kEventSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\" kEventSourceName;
const char kMessageFile[] = "%SystemRoot%\\System32\\" kPackageName ".dll";
const DWORD kTypesSupported = EVENTLOG_ERROR_TYPE;

// The largest "Notification Packages" value that setup edits.
const int kListBufferSize = 255;
const int kMessageFileBufferSize = 80;

typedef int (*ListEdit)(char *list, int size);

int AddPackage(char *list, int size) {
  return AddToMultiSz(kPackageName, list, size, kListBufferSize);
}

int RemovePackage(char *list, int size) { return RemoveFromMultiSz(kPackageName, list, size); }

// Reads the package list, edits it and writes it back, even unchanged. An absent value is an
// empty list to add to, or, with write_when_absent false, nothing to do. A list that would
// outgrow the buffer fails as a value too long for it does.
LONG EditPackageList(ListEdit edit, bool write_when_absent) {
  char list[kListBufferSize];
  for (int i = 0; i < kListBufferSize; ++i) list[i] = 0;
  DWORD size = kListBufferSize;

  HKEY key = NULL;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLsaKey, 0, KEY_ALL_ACCESS, &key);
  if (code != ERROR_SUCCESS) return code;
  code = RegQueryValueExA(key, kPackagesValue, NULL, NULL, reinterpret_cast<BYTE *>(list), &size);
  bool write = true;
  if (code == ERROR_FILE_NOT_FOUND) {
    size = 0;
    code = ERROR_SUCCESS;
    write = write_when_absent;
  }
  if (code == ERROR_SUCCESS && write) {
    const int edited = edit(list, static_cast<int>(size));
    code = edited < 0 ? ERROR_MORE_DATA
                      : RegSetValueExA(key, kPackagesValue, 0, REG_MULTI_SZ,
                                       reinterpret_cast<const BYTE *>(list),
                                       static_cast<DWORD>(edited));
  }
  RegCloseKey(key);
  return code;
}

}  // namespace

SetupResult AddNotificationPackage() {
  return {EditPackageList(&AddPackage, true), "Error installing notification entry"};
}

SetupResult RemoveNotificationPackage() {
  return {EditPackageList(&RemovePackage, false), "Error removing notification entry"};
}

SetupResult AddEventSource() {
  HKEY key = NULL;
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, NULL,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, &key, NULL);
  if (code == ERROR_SUCCESS) {
    char message_file[kMessageFileBufferSize];
    static_assert(sizeof kMessageFile <= sizeof message_file, "the message file path fits");
    for (unsigned i = 0; i < sizeof kMessageFile; ++i) message_file[i] = kMessageFile[i];
    code = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE *>(message_file), sizeof kMessageFile);
    if (code == ERROR_SUCCESS) {
      code = RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                            reinterpret_cast<const BYTE *>(&kTypesSupported),
                            sizeof kTypesSupported);
    }
    RegCloseKey(key);
  }
  return {code, "Error installing event log entry"};
}

SetupResult RemoveEventSource() {
  // An absent key fails too: unlike the package name, the source is not taken as already gone.
  return {RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEventSourceKey), "Error removing event log entry"};
}

const SetupStep kInstallSteps[kSetupStepCount] = {&AddNotificationPackage, &AddEventSource};
const SetupStep kUninstallSteps[kSetupStepCount] = {&RemoveNotificationPackage,
                                                    &RemoveEventSource};

bool RunSetupSteps(const SetupStep *steps, SetupReport report, void *context) {
  for (int i = 0; i < kSetupStepCount; ++i) {
    const SetupResult result = steps[i]();
    report(context, i, result);
    if (!result) return false;
  }
  return true;
}
