// RecordMachine and RestoreMachine: the package's record of what it found, and its rollback.
//
// RecordMachine runs before the installation changes anything (an immediate action, before
// InstallInitialize): it reads the package list, both packages' event sources and modules at the
// paths the package installs them to, and whether a store is in place, and hands them, as the
// rollback action's data, to RestoreMachine. That runs only when the installation or removal
// fails, after everything else has been taken back, and puts each back exactly as recorded: a
// registration made by hand before the package ran stays, and so does a module copied by hand
// and the store that was in place (from the copy KeepStore kept).
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

#include "names/names.h"
#include "package/action/installer_log.h"
#include "package/action/kept_store.h"
#include "package/action/log_lines.h"
#include "package/action/machine_record.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"

namespace {

const wchar_t kLsaKey[] = L"" kLsaRegistryKey;
const wchar_t kPackagesName[] = L"Notification Packages";
const wchar_t kSourceKey[] = L"" kSecurityLogRegistryKey kEventSourceName;
const char kSourceText[] = "event source " kEventSourceName;
const wchar_t kHashesSourceKey[] = L"" kSecurityLogRegistryKey kHashesEventSourceName;
const char kHashesSourceText[] = "event source " kHashesEventSourceName;
const char kPackagesText[] = "Notification Packages under " kLsaRegistryKeyText;

// The rollback action, whose data the record becomes; the actions that keep the old store and
// drop the kept copy, whose data is the store's path; and the property that tells the package's
// conditions LexsieveHashes was listed already.
const wchar_t kRestoreAction[] = L"RestoreMachine";
const wchar_t kKeepStoreAction[] = L"KeepStore";
const wchar_t kDropKeptStoreAction[] = L"DropKeptStore";
const wchar_t kClearLeftoversAction[] = L"ClearLeftovers";
const wchar_t kHashesListedProperty[] = L"HASHESLISTED";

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

struct Source {
  const wchar_t *key;
  const char *text;
  bool present;
  const SavedValue &message_file, &types_supported;
};

Source LexsieveSource(const MachineRecord &r) {
  return {kSourceKey, kSourceText, r.source, r.message_file, r.types_supported};
}
Source HashesSource(const MachineRecord &r) {
  return {kHashesSourceKey, kHashesSourceText, r.hashes_source, r.hashes_message_file,
          r.hashes_types_supported};
}

bool RestoreSource(MSIHANDLE install, const Source &record) {
  const bool now = KeyExists(record.key);
  const SavedValue message_file = ReadSaved(record.key, L"EventMessageFile");
  const SavedValue types = ReadSaved(record.key, L"TypesSupported");
  const std::string text = record.text;
  if (now == record.present &&
      (!now || (message_file == record.message_file && types == record.types_supported))) {
    LogLine(install,
            Rollback(text + (now ? " is registered as it was" : " is absent, as it was")));
    return true;
  }
  LONG result = ERROR_SUCCESS;
  if (!record.present) {
    result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, record.key);
  } else {
    result = WriteSaved(record.key, L"EventMessageFile", record.message_file);
    if (result == ERROR_SUCCESS) {
      result = WriteSaved(record.key, L"TypesSupported", record.types_supported);
    }
  }
  LogLine(install, Rollback(result != ERROR_SUCCESS
                                ? "cannot put back " + text + ": " + ErrorText(DWORD(result))
                                : text + (record.present ? " registered again as it was"
                                                         : " removed again")));
  return result == ERROR_SUCCESS;
}

bool RestoreModule(MSIHANDLE install, const std::wstring &module_path, bool module,
                   const std::string &module_bytes) {
  const std::string path = AnsiOf(module_path);
  if (!module) {
    LogLine(install, Rollback(path + " was not there before: the installer takes back the file it "
                                     "put there"));
    return true;
  }
  std::string bytes;
  if (IsFile(module_path) && ReadFileBytes(module_path, &bytes) == ERROR_SUCCESS &&
      bytes == module_bytes) {
    LogLine(install, Rollback(path + " is as it was"));
    return true;
  }
  const DWORD error = ReplaceFileBytes(module_path, module_bytes);
  LogLine(install, Rollback(error == ERROR_SUCCESS
                                ? path + " put back as it was (" +
                                      Counted(module_bytes.size(), "byte", "bytes") + ")"
                                : "cannot put back " + path + ": " + ErrorText(error)));
  return error == ERROR_SUCCESS;
}

// The store that was in place comes back from the copy KeepStore kept; one that update-hashes
// put where there was none goes.
bool RestoreStore(MSIHANDLE install, const MachineRecord &record) {
  const std::string path = AnsiOf(record.store_path);
  const std::wstring kept = KeptStorePath(record.store_path);
  if (IsFile(kept)) {
    DWORD error = MoveIntoPlace(kept, record.store_path);
    // Where the store was never replaced, both names are links to one file, and a rename of one
    // onto the other may leave both (POSIX rename, which wine's is): the second one goes.
    if (error == ERROR_SUCCESS && IsFile(kept) && !DeleteFileW(kept.c_str())) {
      error = GetLastError();
    }
    LogLine(install, Rollback(error == ERROR_SUCCESS
                                  ? path + " put back as it was, from " + AnsiOf(kept)
                                  : "cannot put back " + path + " from " + AnsiOf(kept) + ": " +
                                        ErrorText(error)));
    return error == ERROR_SUCCESS;
  }
  if (record.store || !IsFile(record.store_path)) {
    LogLine(install, Rollback(path + (record.store ? " is as it was" : " is absent, as it was")));
    return true;
  }
  const DWORD error = DeleteFileW(record.store_path.c_str()) ? ERROR_SUCCESS : GetLastError();
  LogLine(install, Rollback(error == ERROR_SUCCESS
                                ? path + " was not there before: deleted again"
                                : "cannot delete " + path + ", which was not there before: " +
                                      ErrorText(error)));
  return error == ERROR_SUCCESS;
}

// Whether the list names LexsieveHashes, in any letter case: a string type's UTF-16 entries.
bool ListsHashes(const SavedValue &packages) {
  if (!packages.present || (packages.type != REG_MULTI_SZ && packages.type != REG_SZ)) {
    return false;
  }
  std::wstring text(packages.bytes.size() / 2, L'\0');
  if (!text.empty()) packages.bytes.copy(reinterpret_cast<char *>(&text[0]), 2 * text.size());
  size_t start = 0;
  for (size_t end; start < text.size(); start = end + 1) {
    end = text.find(L'\0', start);
    if (end == std::wstring::npos) end = text.size();
    if (lstrcmpiW(text.substr(start, end - start).c_str(), L"" kHashesPackageName) == 0) {
      return true;
    }
  }
  return false;
}

// The path the installer resolved for a file of the package ("[#Module]"), or "".
std::wstring InstalledPath(MSIHANDLE install, const wchar_t *file) {
  PMSIHANDLE path_record = MsiCreateRecord(0);
  MsiRecordSetStringW(path_record, 0, file);
  wchar_t path[MAX_PATH + 1] = {};
  DWORD length = MAX_PATH;
  if (MsiFormatRecordW(install, path_record, path, &length) != ERROR_SUCCESS || length == 0 ||
      length >= MAX_PATH) {
    return L"";
  }
  return path;
}

// The module's bytes into the record; the Win32 code when they cannot be read.
DWORD RecordModule(const std::wstring &path, bool *module, std::string *bytes) {
  *module = IsFile(path);
  return *module ? ReadFileBytes(path, bytes) : ERROR_SUCCESS;
}

std::string Found(const MachineRecord &record) {
  return kPackagePrefix + std::string("before it changes anything, the package found: ") +
         kPackagesText +
         (record.packages.present ? " (" + DescribeValue(record.packages) + ")"
                                  : std::string(" absent")) +
         "; " + kSourceText + (record.source ? " registered" : " absent") + "; " +
         AnsiOf(record.module_path) +
         (record.module ? " (" + Counted(record.module_bytes.size(), "byte", "bytes") + ")"
                        : " absent") +
         "; " + kHashesSourceText + (record.hashes_source ? " registered" : " absent") + "; " +
         AnsiOf(record.hashes_module_path) +
         (record.hashes_module
              ? " (" + Counted(record.hashes_module_bytes.size(), "byte", "bytes") + ")"
              : " absent") +
         "; " + AnsiOf(record.store_path) + (record.store ? " in place" : " absent") +
         ". Should the installation or removal fail, its rollback puts these back";
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall RecordMachine(MSIHANDLE install) {
  MachineRecord record;
  record.packages = ReadSaved(kLsaKey, kPackagesName);
  record.source = KeyExists(kSourceKey);
  record.message_file = ReadSaved(kSourceKey, L"EventMessageFile");
  record.types_supported = ReadSaved(kSourceKey, L"TypesSupported");
  record.hashes_source = KeyExists(kHashesSourceKey);
  record.hashes_message_file = ReadSaved(kHashesSourceKey, L"EventMessageFile");
  record.hashes_types_supported = ReadSaved(kHashesSourceKey, L"TypesSupported");
  // Where the package puts the modules, as the installer resolved it; the store beside them.
  record.module_path = InstalledPath(install, L"[#Module]");
  record.hashes_module_path = InstalledPath(install, L"[#HashesModule]");
  const size_t folder = record.hashes_module_path.find_last_of(L'\\');
  if (record.module_path.empty() || folder == std::wstring::npos) {
    LogError(install, kPackagePrefix + std::string("cannot tell where the modules go; nothing "
                                                   "changed"));
    return ERROR_INSTALL_FAILURE;
  }
  record.store_path = record.hashes_module_path.substr(0, folder + 1) + L"" kHashStoreFileName;
  record.store = IsFile(record.store_path);
  const struct {
    const std::wstring &path;
    bool *present;
    std::string *bytes;
  } modules[] = {{record.module_path, &record.module, &record.module_bytes},
                 {record.hashes_module_path, &record.hashes_module, &record.hashes_module_bytes}};
  for (const auto &module : modules) {
    const DWORD error = RecordModule(module.path, module.present, module.bytes);
    if (error != ERROR_SUCCESS) {
      LogError(install,
               kPackagePrefix + std::string("cannot keep a copy of ") + AnsiOf(module.path) +
                   " to put back should the installation fail: " + ErrorText(error) +
                   (error == ERROR_FILE_TOO_LARGE ? " (larger than a Lexsieve module)" : "") +
                   "; nothing changed. Move the file away, or make it readable, and install "
                   "again");
      return ERROR_INSTALL_FAILURE;
    }
  }
  UINT result = MsiSetPropertyW(install, kRestoreAction, EncodeRecord(record).c_str());
  for (const wchar_t *action : {kKeepStoreAction, kDropKeptStoreAction, kClearLeftoversAction}) {
    if (result == ERROR_SUCCESS) {
      result = MsiSetPropertyW(install, action, record.store_path.c_str());
    }
  }
  if (result == ERROR_SUCCESS) {
    result = MsiSetPropertyW(install, kHashesListedProperty,
                             ListsHashes(record.packages) ? L"1" : L"");
  }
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
  const bool sources =
      RestoreSource(install, LexsieveSource(record)) & RestoreSource(install, HashesSource(record));
  const bool modules =
      RestoreModule(install, record.module_path, record.module, record.module_bytes) &
      RestoreModule(install, record.hashes_module_path, record.hashes_module,
                    record.hashes_module_bytes);
  const bool store = RestoreStore(install, record);
  LogLine(install, Rollback(packages && sources && modules && store
                                ? "done: the package list, the event sources, the modules and "
                                  "the store are as they were before the package ran"
                                : "incomplete: put back by hand what the lines above could not"));
  return ERROR_SUCCESS;
}
