/*
 * Reads, writes and restores the HKEY_LOCAL_MACHINE values that setup touches. A read gives a
 * RegistryValue, in which a missing key, a missing value and a failed query all look alike:
 * absent. A write takes the same type and deletes when it is absent, so a value read earlier can
 * be passed straight back. SavedSetupEntries rests on that round trip: its constructor reads and
 * Restore writes.
 */
#include "tests/wine/setup/setup_registry.h"

#include <vector>

#include "tests/common/escaped.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"

const char kLsaKeyPath[] = kLsaRegistryKey;
const char kPackagesValueName[] = "Notification Packages";
const char kEventSourceKeyPath[] = kSecurityLogRegistryKey kEventSourceName;

RegistryValue Absent() { return RegistryValue(); }

RegistryValue Value(DWORD type, const std::string &bytes) {
  RegistryValue value;
  value.present = true;
  value.type = type;
  value.bytes = bytes;
  return value;
}

RegistryValue MultiSz(const std::string &bytes) { return Value(REG_MULTI_SZ, bytes); }

void PrintTo(const RegistryValue &value, std::ostream *out) {
  if (!value.present) {
    *out << "absent";
    return;
  }
  *out << "type " << value.type << ", " << value.bytes.size() << " bytes '"
       << Escaped(value.bytes) << "'";
}

namespace {

// The key opened for reading, or an empty owner when it cannot be opened.
UniqueKey OpenForReading(const char *key) {
  UniqueKey handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, handle.put()) != ERROR_SUCCESS) {
    handle.release();  // a failed open leaves nothing to close
  }
  return handle;
}

}  // namespace

RegistryValue ReadValue(const char *key, const char *name) {
  RegistryValue value;
  const UniqueKey handle = OpenForReading(key);
  if (!handle) return value;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExA(handle.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The spare byte keeps the buffer from being empty for a value of no bytes; size does not
    // count it, so the second query is not offered it.
    std::vector<char> data(size + 1);
    if (RegQueryValueExA(handle.get(), name, nullptr, &type,
                         reinterpret_cast<BYTE *>(data.data()), &size) == ERROR_SUCCESS) {
      value = Value(type, std::string(data.data(), size));
    }
  }
  return value;
}

void WriteValue(const char *key, const char *name, const RegistryValue &value) {
  UniqueKey handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      handle.put(), nullptr) != ERROR_SUCCESS) {
    handle.release();
    return;
  }
  if (value.present) {
    // RegSetValueExA counts a string's missing zero byte itself when the byte after the data is
    // zero (Windows does so too); a byte other than zero there keeps the value as given.
    const std::string guarded = value.bytes + 'X';
    // The count leaves out the X, which is there to be looked at but not stored.
    RegSetValueExA(handle.get(), name, 0, value.type,
                   reinterpret_cast<const BYTE *>(guarded.data()), DWORD(value.bytes.size()));
  } else {
    RegDeleteValueA(handle.get(), name);
  }
}

namespace {

// Widens byte by byte, which is right for ASCII names only.
std::wstring WideName(const char *ascii) {
  std::wstring wide;
  for (; *ascii != 0; ++ascii) wide += wchar_t(static_cast<unsigned char>(*ascii));
  return wide;
}

}  // namespace

RegistryValue ReadStoredValue(const char *key, const char *name) {
  RegistryValue value;
  const UniqueKey handle = OpenForReading(key);
  if (!handle) return value;
  const std::wstring wide = WideName(name);
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExW(handle.get(), wide.c_str(), nullptr, &type, nullptr, &size) ==
      ERROR_SUCCESS) {
    std::vector<char> data(size + 2);
    if (RegQueryValueExW(handle.get(), wide.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE *>(data.data()), &size) == ERROR_SUCCESS) {
      // Cut at size, so data that ends in no zero, or in half a unit, comes back as it is stored.
      value = Value(type, std::string(data.data(), size));
    }
  }
  return value;
}

void WriteStoredValue(const char *key, const char *name, const RegistryValue &value) {
  UniqueKey handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      handle.put(), nullptr) != ERROR_SUCCESS) {
    handle.release();
    return;
  }
  const std::wstring wide = WideName(name);
  if (value.present) {
    RegSetValueExW(handle.get(), wide.c_str(), 0, value.type,
                   reinterpret_cast<const BYTE *>(value.bytes.data()), DWORD(value.bytes.size()));
  } else {
    RegDeleteValueW(handle.get(), wide.c_str());
  }
}

// The text must be well-formed UTF-8, since the lead byte alone decides how many bytes are taken.
// No zero is added at the end; a caller that wants one puts it in the text.
std::string Utf16Of(const std::string &utf8) {
  std::string bytes;
  const auto unit = [&](unsigned code) {
    bytes += char(code & 0xFF);
    bytes += char(code >> 8);
  };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For E2 82 AC the length is 3 and the mask
    // 0x0F, so 0x02, 0x02 and 0x2C join to 0x20AC, written as AC 20.
    unsigned code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    if (code >= 0x10000) {
      // Beyond 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper bits
      // give 0xD83D and whose lower ten give 0xDE00.
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
    i += length;
  }
  return bytes;
}

// False also for a key that exists but cannot be opened for reading.
bool KeyExists(const char *key) { return bool(OpenForReading(key)); }

int ValueCount(const char *key) {
  const UniqueKey handle = OpenForReading(key);
  if (!handle) return -1;
  DWORD values = 0;
  const LONG code = RegQueryInfoKeyA(handle.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  return code == ERROR_SUCCESS ? int(values) : -1;
}

void DeleteKey(const char *key) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }

RegistryValue ExpectedMessageFile() {
  // The length of 35 takes in the terminating zero after the 34 characters of the path.
  return Value(REG_EXPAND_SZ, std::string("%SystemRoot%\\System32\\Lexsieve.dll", 35));
}

RegistryValue ExpectedTypesSupported() { return Value(REG_DWORD, std::string("\x01\0\0\0", 4)); }

void PutInstalledSource() {
  WriteValue(kEventSourceKeyPath, "EventMessageFile", ExpectedMessageFile());
  WriteValue(kEventSourceKeyPath, "TypesSupported", ExpectedTypesSupported());
}

SavedSetupEntries::SavedSetupEntries()
    : packages_(ReadValue(kLsaKeyPath, kPackagesValueName)),
      source_present_(KeyExists(kEventSourceKeyPath)),
      message_file_(ReadValue(kEventSourceKeyPath, "EventMessageFile")),
      types_supported_(ReadValue(kEventSourceKeyPath, "TypesSupported")) {}

SavedSetupEntries::~SavedSetupEntries() { Restore(); }

void SavedSetupEntries::Restore() const {
  WriteValue(kLsaKeyPath, kPackagesValueName, packages_);
  // The key goes first, so that other values a test put under it do not survive.
  DeleteKey(kEventSourceKeyPath);
  // WriteValue creates the key before it looks at the value, so writing even absent values would
  // leave a key that was not there at the start.
  if (!source_present_) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", message_file_);
  WriteValue(kEventSourceKeyPath, "TypesSupported", types_supported_);
}
