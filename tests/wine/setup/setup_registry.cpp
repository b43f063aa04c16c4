#include "tests/wine/setup/setup_registry.h"

#include <vector>

const char kLsaKeyPath[] = "SYSTEM\\CurrentControlSet\\Control\\Lsa";
const char kPackagesValueName[] = "Notification Packages";
const char kEventSourceKeyPath[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security\\Verbwarden";

RegistryValue Absent() { return RegistryValue(); }

RegistryValue Value(DWORD type, const std::string &bytes) {
  RegistryValue value;
  value.present = true;
  value.type = type;
  value.bytes = bytes;
  return value;
}

RegistryValue MultiSz(const std::string &bytes) { return Value(REG_MULTI_SZ, bytes); }

std::string Shown(const RegistryValue &value) {
  if (!value.present) return "absent";
  std::string shown = "type " + std::to_string(value.type) + ", " +
                      std::to_string(value.bytes.size()) + " bytes '";
  for (char c : value.bytes) shown += c == 0 ? std::string("\\0") : std::string(1, c);
  return shown + "'";
}

RegistryValue ReadValue(const char *key, const char *name) {
  RegistryValue value;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return value;
  }
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<char> data(size + 1);
    if (RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                         &size) == ERROR_SUCCESS) {
      value = Value(type, std::string(data.data(), size));
    }
  }
  RegCloseKey(handle);
  return value;
}

void WriteValue(const char *key, const char *name, const RegistryValue &value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (value.present) {
    // RegSetValueExA counts a string's missing zero byte itself when the byte after the data is
    // zero (Windows does so too); a byte other than zero there keeps the value as given.
    const std::string guarded = value.bytes + 'X';
    RegSetValueExA(handle, name, 0, value.type, reinterpret_cast<const BYTE *>(guarded.data()),
                   DWORD(value.bytes.size()));
  } else {
    RegDeleteValueA(handle, name);
  }
  RegCloseKey(handle);
}

bool KeyExists(const char *key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

int ValueCount(const char *key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return -1;
  }
  DWORD values = 0;
  const LONG code = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return code == ERROR_SUCCESS ? int(values) : -1;
}

void DeleteKey(const char *key) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }

RegistryValue ExpectedMessageFile() {
  return Value(REG_EXPAND_SZ, std::string("%SystemRoot%\\System32\\Lexsieve.dll", 35));
}

RegistryValue ExpectedTypesSupported() { return Value(REG_DWORD, std::string("\x01\0\0\0", 4)); }

SavedSetupEntries::SavedSetupEntries()
    : packages_(ReadValue(kLsaKeyPath, kPackagesValueName)),
      source_present_(KeyExists(kEventSourceKeyPath)),
      message_file_(ReadValue(kEventSourceKeyPath, "EventMessageFile")),
      types_supported_(ReadValue(kEventSourceKeyPath, "TypesSupported")) {}

SavedSetupEntries::~SavedSetupEntries() { Restore(); }

void SavedSetupEntries::Restore() const {
  WriteValue(kLsaKeyPath, kPackagesValueName, packages_);
  DeleteKey(kEventSourceKeyPath);
  if (!source_present_) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", message_file_);
  WriteValue(kEventSourceKeyPath, "TypesSupported", types_supported_);
}
