// The two registry entries that setup makes, read and written from the test process with its own
// (unpatched) registry calls, so that a test can put any value in place and read back exactly
// what the module left.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

extern const char kLsaKeyPath[];
extern const char kPackagesValueName[];
extern const char kEventSourceKeyPath[];

// One registry value as the "A" functions show it: its type and its bytes.
struct RegistryValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RegistryValue &other) const {
    return present == other.present && (!present || (type == other.type && bytes == other.bytes));
  }
};

RegistryValue Absent();
RegistryValue MultiSz(const std::string &bytes);
RegistryValue Value(DWORD type, const std::string &bytes);

// "absent", or the type and the bytes escaped, for GoogleTest's messages.
void PrintTo(const RegistryValue &value, std::ostream *out);

RegistryValue ReadValue(const char *key, const char *name);
// Writes the value, or deletes it when it is absent; the key is created when needed.
void WriteValue(const char *key, const char *name, const RegistryValue &value);

// The value as stored (a string type's bytes in UTF-16LE), read and written through the wide
// calls: for entries that the ANSI code page cannot show.
RegistryValue ReadStoredValue(const char *key, const char *name);
void WriteStoredValue(const char *key, const char *name, const RegistryValue &value);
// The UTF-16LE form of UTF-8 text, as the registry stores a string.
std::string Utf16Of(const std::string &utf8);

bool KeyExists(const char *key);
// The number of values under the key, or -1 when it cannot be opened.
int ValueCount(const char *key);
void DeleteKey(const char *key);

// The event-source key as install leaves it: its two values.
RegistryValue ExpectedMessageFile();
RegistryValue ExpectedTypesSupported();
// Writes the two values, as install does, for a test that starts from an installed module.
void PutInstalledSource();

// The "Notification Packages" value and the event-source key with its two values, taken when a
// test starts and put back when it ends, whatever the test left.
class SavedSetupEntries {
 public:
  SavedSetupEntries();
  ~SavedSetupEntries();
  void Restore() const;

 private:
  RegistryValue packages_;
  bool source_present_;
  RegistryValue message_file_;
  RegistryValue types_supported_;
};
