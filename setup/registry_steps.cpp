#include "setup/registry_steps.h"

#include "names/names.h"
#include "setup/multi_sz.h"
#include "setup/stored_value.h"

namespace {

const char kLsaKey[] = "SYSTEM\\CurrentControlSet\\Control\\Lsa";
const char kPackagesValue[] = "Notification Packages";
const wchar_t kPackagesValueWide[] = L"Notification Packages";
const char kEventSourceKey[] = kSecurityLogKey kEventSourceName;
const char kMessageFile[] = kMessageFileFolder kPackageName ".dll";
const DWORD kTypesSupported = EVENTLOG_ERROR_TYPE;

// The largest "Notification Packages" value that setup edits.
const int kListBufferSize = 255;

typedef int (*ListEdit)(char *list, int size);

int AddPackage(char *list, int size) {
  return AddToMultiSz(kPackageName, list, size, kListBufferSize);
}

int RemovePackage(char *list, int size) { return RemoveFromMultiSz(kPackageName, list, size); }

// The registry hands a string value to the ANSI calls converted from its UTF-16 through the ANSI
// code page, which turns a character that page lacks into '?' or a look-alike: written back, that
// entry would be lost. The list read is kept only when it converts back to exactly the UTF-16
// that is stored. REG_BINARY and REG_NONE come as they are stored, and are kept only when they
// read as a list of names (stored_value.h); no other type is a list. ERROR_INVALID_DATA for a
// value that setup cannot carry unchanged.
LONG CheckCarriedUnchanged(HKEY key, DWORD type, const char *list, DWORD size) {
  if (!MayHoldList(type)) return ERROR_INVALID_DATA;
  if (!IsStringListType(type)) {
    const bool names = ClassifyStoredValue(list, static_cast<int>(size)) == kNameList;
    return names ? ERROR_SUCCESS : ERROR_INVALID_DATA;
  }
  // An exact conversion gives at least one byte for each UTF-16 unit, so that a stored list
  // larger than this did not convert exactly.
  wchar_t stored[kListBufferSize];
  DWORD stored_size = sizeof stored;
  LONG code = RegQueryValueExW(key, kPackagesValueWide, NULL, NULL,
                               reinterpret_cast<BYTE *>(stored), &stored_size);
  if (code == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (code != ERROR_SUCCESS) return code;
  wchar_t converted[kListBufferSize];
  const int units = size == 0 ? 0
                              : MultiByteToWideChar(CP_ACP, 0, list, static_cast<int>(size),
                                                    converted, kListBufferSize);
  // Half a unit at the end of an odd stored size is no character: the conversion leaves it out.
  if (units != static_cast<int>(stored_size / sizeof(wchar_t))) return ERROR_INVALID_DATA;
  for (int i = 0; i < units; ++i) {
    if (converted[i] != stored[i]) return ERROR_INVALID_DATA;
  }
  return ERROR_SUCCESS;
}

// Reads the package list, edits it and writes it back, even unchanged. An absent value is an
// empty list to add to, or, with write_when_absent false, nothing to do. A list that would
// outgrow the buffer fails as a value too long for it does, and a list that cannot be carried
// unchanged is not written.
LONG EditPackageList(ListEdit edit, bool write_when_absent) {
  char list[kListBufferSize];
  for (int i = 0; i < kListBufferSize; ++i) list[i] = 0;
  DWORD size = kListBufferSize;
  DWORD type = REG_NONE;

  HKEY key = NULL;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLsaKey, 0, KEY_ALL_ACCESS, &key);
  if (code != ERROR_SUCCESS) return code;
  code = RegQueryValueExA(key, kPackagesValue, NULL, &type, reinterpret_cast<BYTE *>(list), &size);
  bool write = true;
  if (code == ERROR_FILE_NOT_FOUND) {
    size = 0;
    code = ERROR_SUCCESS;
    write = write_when_absent;
  } else if (code == ERROR_SUCCESS) {
    code = CheckCarriedUnchanged(key, type, list, size);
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

const char kAddPackageWarning[] = "Error installing notification entry";
const char kRemovePackageWarning[] = "Error removing notification entry";

SetupResult AddNotificationPackage() {
  return {EditPackageList(&AddPackage, true), kAddPackageWarning};
}

SetupResult RemoveNotificationPackage() {
  return {EditPackageList(&RemovePackage, false), kRemovePackageWarning};
}

SetupResult AddEventSource() {
  return AddEventSourceOf(kEventSourceKey, kMessageFile, kTypesSupported);
}

SetupResult RemoveEventSource() { return RemoveEventSourceOf(kEventSourceKey); }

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
