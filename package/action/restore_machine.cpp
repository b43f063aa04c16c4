// RecordMachine and RestoreMachine: the package's record of what it found, and its rollback.
//
// RecordMachine runs before the installation changes anything (an immediate action, before
// InstallInitialize): it reads the package list, the event source and the module at the path the
// package installs it to, and hands them, as the rollback action's data, to RestoreMachine. That
// runs only when the installation or removal fails, after everything else has been taken back,
// and puts each of the three back exactly as recorded: a registration made by hand before the
// package ran stays, and so does a module copied by hand.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

#include "common/names.h"
#include "package/action/installer_log.h"
#include "package/action/log_lines.h"
#include "package/action/machine_record.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/system_files.h"

namespace {

const wchar_t kLsaKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
const wchar_t kPackagesName[] = L"Notification Packages";
const wchar_t kSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\" kEventSourceName;
const char kSourceText[] = "event source " kEventSourceName;
const char kPackagesText[] =
    "Notification Packages under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa";

// The rollback action, whose data the record becomes.
const wchar_t kRestoreAction[] = L"RestoreMachine";

bool KeyExists(const wchar_t *path) {
  UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

// The value, or absent when the key or the value is not there.
SavedValue ReadSaved(const wchar_t *path, const wchar_t *name) {
  SavedValue value;
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return value;
  }
  DWORD type = 0, size = 0;
  LONG result = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size);
  for (int tries = 0; result == ERROR_SUCCESS || result == ERROR_MORE_DATA; ++tries) {
    std::string bytes(size, '\0');
    result = RegQueryValueExW(key.get(), name, nullptr, &type,
                              reinterpret_cast<BYTE *>(bytes.empty() ? nullptr : &bytes[0]), &size);
    if (result == ERROR_SUCCESS) {
      value.present = true;
      value.type = type;
      value.bytes = bytes.substr(0, size);
      break;
    }
    if (tries == 3) break;  // a value that keeps growing is left to the caller's next look
  }
  return value;
}

LONG WriteSaved(const wchar_t *path, const wchar_t *name, const SavedValue &value) {
  UniqueKey key;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.put(), nullptr);
  if (result != ERROR_SUCCESS) return result;
  if (!value.present) {
    result = RegDeleteValueW(key.get(), name);
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
  }
  return RegSetValueExW(key.get(), name, 0, value.type,
                        reinterpret_cast<const BYTE *>(value.bytes.data()),
                        DWORD(value.bytes.size()));
}

// The file's bytes, up to the record's limit; the Win32 code when they cannot be read.
DWORD ReadFileBytes(const std::wstring &path, std::string *bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file || !GetFileSizeEx(file.get(), &size)) return GetLastError();
  if (size.QuadPart > LONGLONG(kMostRecordedModuleBytes)) return ERROR_FILE_TOO_LARGE;
  bytes->assign(size_t(size.QuadPart), '\0');
  DWORD read = 0;
  if (bytes->empty()) return ERROR_SUCCESS;
  if (!ReadFile(file.get(), &(*bytes)[0], DWORD(bytes->size()), &read, nullptr)) {
    return GetLastError();
  }
  return read == bytes->size() ? ERROR_SUCCESS : ERROR_HANDLE_EOF;
}

bool IsFile(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A new file beside the old, renamed over it once complete.
DWORD ReplaceFileBytes(const std::wstring &path, const std::string &bytes) {
  const std::wstring fresh = path + L".rollback";
  DWORD error = ERROR_SUCCESS;
  {
    UniqueFile file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file.get())) {
      error = GetLastError();
    }
  }
  if (error == ERROR_SUCCESS && !MoveFileExW(fresh.c_str(), path.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) DeleteFileW(fresh.c_str());
  return error;
}

std::string Rollback(const std::string &text) { return kPackagePrefix + ("rollback: " + text); }

// Each restore logs one line and says whether it holds now.
bool RestorePackages(MSIHANDLE install, const MachineRecord &record) {
  if (ReadSaved(kLsaKey, kPackagesName) == record.packages) {
    LogLine(install, Rollback(std::string(kPackagesText) + " is as it was"));
    return true;
  }
  const LONG result = WriteSaved(kLsaKey, kPackagesName, record.packages);
  LogLine(install,
          Rollback(result == ERROR_SUCCESS ? std::string(kPackagesText) + " put back as it was (" +
                                                 DescribeValue(record.packages) + ")"
                                           : "cannot put back " + std::string(kPackagesText) +
                                                 ": " + ErrorText(DWORD(result))));
  return result == ERROR_SUCCESS;
}

bool RestoreSource(MSIHANDLE install, const MachineRecord &record) {
  const bool now = KeyExists(kSourceKey);
  const SavedValue message_file = ReadSaved(kSourceKey, L"EventMessageFile");
  const SavedValue types = ReadSaved(kSourceKey, L"TypesSupported");
  if (now == record.source &&
      (!now || (message_file == record.message_file && types == record.types_supported))) {
    LogLine(install, Rollback(std::string(kSourceText) +
                              (now ? " is registered as it was" : " is absent, as it was")));
    return true;
  }
  LONG result = ERROR_SUCCESS;
  if (!record.source) {
    result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSourceKey);
  } else {
    result = WriteSaved(kSourceKey, L"EventMessageFile", record.message_file);
    if (result == ERROR_SUCCESS) {
      result = WriteSaved(kSourceKey, L"TypesSupported", record.types_supported);
    }
  }
  LogLine(
      install,
      Rollback(result != ERROR_SUCCESS
                   ? "cannot put back " + std::string(kSourceText) + ": " + ErrorText(DWORD(result))
                   : std::string(kSourceText) +
                         (record.source ? " registered again as it was" : " removed again")));
  return result == ERROR_SUCCESS;
}

bool RestoreModule(MSIHANDLE install, const MachineRecord &record) {
  const std::string path = Narrow(record.module_path);
  if (!record.module) {
    LogLine(install, Rollback(path + " was not there before: the installer takes back the file it "
                                     "put there"));
    return true;
  }
  std::string bytes;
  if (IsFile(record.module_path) && ReadFileBytes(record.module_path, &bytes) == ERROR_SUCCESS &&
      bytes == record.module_bytes) {
    LogLine(install, Rollback(path + " is as it was"));
    return true;
  }
  const DWORD error = ReplaceFileBytes(record.module_path, record.module_bytes);
  LogLine(install, Rollback(error == ERROR_SUCCESS
                                ? path + " put back as it was (" +
                                      std::to_string(record.module_bytes.size()) + " bytes)"
                                : "cannot put back " + path + ": " + ErrorText(error)));
  return error == ERROR_SUCCESS;
}

std::string Found(const MachineRecord &record) {
  return kPackagePrefix + std::string("before it changes anything, the package found: ") +
         kPackagesText +
         (record.packages.present ? " (" + DescribeValue(record.packages) + ")"
                                  : std::string(" absent")) +
         "; " + kSourceText + (record.source ? " registered" : " absent") + "; " +
         Narrow(record.module_path) +
         (record.module ? " (" + std::to_string(record.module_bytes.size()) + " bytes)"
                        : " absent") +
         ". Should the installation or removal fail, its rollback puts these back";
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RecordMachine(MSIHANDLE install) {
  MachineRecord record;
  record.packages = ReadSaved(kLsaKey, kPackagesName);
  record.source = KeyExists(kSourceKey);
  record.message_file = ReadSaved(kSourceKey, L"EventMessageFile");
  record.types_supported = ReadSaved(kSourceKey, L"TypesSupported");
  // Where the package puts the module, as the installer resolved it.
  PMSIHANDLE path_record = MsiCreateRecord(0);
  MsiRecordSetStringW(path_record, 0, L"[#Module]");
  wchar_t path[MAX_PATH + 1] = {};
  DWORD length = MAX_PATH;
  if (MsiFormatRecordW(install, path_record, path, &length) != ERROR_SUCCESS || length == 0 ||
      length >= MAX_PATH) {
    LogError(install, kPackagePrefix + std::string("cannot tell where the module goes; nothing "
                                                   "changed"));
    return ERROR_INSTALL_FAILURE;
  }
  record.module_path = path;
  record.module = IsFile(record.module_path);
  if (record.module) {
    const DWORD error = ReadFileBytes(record.module_path, &record.module_bytes);
    if (error != ERROR_SUCCESS) {
      LogError(install,
               kPackagePrefix + std::string("cannot keep a copy of ") + Narrow(record.module_path) +
                   " to put back should the installation fail: " + ErrorText(error) +
                   (error == ERROR_FILE_TOO_LARGE ? " (larger than a Lexsieve module)" : "") +
                   "; nothing changed. Move the file away, or make it readable, and install "
                   "again");
      return ERROR_INSTALL_FAILURE;
    }
  }
  const UINT result = MsiSetPropertyW(install, kRestoreAction, EncodeRecord(record).c_str());
  if (result != ERROR_SUCCESS) {
    LogError(install, kPackagePrefix + std::string("cannot keep the record for the rollback: ") +
                          ErrorText(result) + "; nothing changed");
    return ERROR_INSTALL_FAILURE;
  }
  LogLine(install, Found(record));
  return ERROR_SUCCESS;
}

// A rollback's failures are logged and change nothing of the rollback's own outcome: the
// installer ignores it.
extern "C" __declspec(dllexport) UINT __stdcall RestoreMachine(MSIHANDLE install) {
  MachineRecord record;
  if (!DecodeRecord(PropertyOf(install, L"CustomActionData"), &record)) {
    LogLine(install, Rollback("the record of what was there before cannot be read; nothing put "
                              "back"));
    return ERROR_SUCCESS;
  }
  const bool packages = RestorePackages(install, record);
  const bool source = RestoreSource(install, record);
  const bool module = RestoreModule(install, record);
  LogLine(install, Rollback(packages && source && module
                                ? "done: the package list, the event source and the module are as "
                                  "they were before the package ran"
                                : "incomplete: put back by hand what the lines above could not"));
  return ERROR_SUCCESS;
}
