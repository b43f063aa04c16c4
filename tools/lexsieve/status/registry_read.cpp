/*
 * Opens registry keys and reads their values into RawValue, turning a failed open or read into a
 * status with no bytes. A read by subkey opens the key itself and then goes through the same retry
 * loop as a read from an open key. A missing key and a missing value both come back as
 * kValueAbsent.
 */
#include "tools/lexsieve/status/registry_read.h"

#include "tools/common/win32_text.h"

namespace {

// A value may grow between the query of its size and the read: a few tries, then give up.
const int kReadTries = 8;

std::wstring Wide(const char *ascii) {
  std::wstring wide;
  for (; *ascii != 0; ++ascii) wide += static_cast<wchar_t>(static_cast<unsigned char>(*ascii));
  return wide;
}

}  // namespace

LONG OpenKeyForReading(HKEY root, const char *subkey, UniqueKey *key) {
  return RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key->put());
}

RawValue ReadValue(HKEY key, const char *name) {
  RawValue value = {kValueRead, 0, std::vector<unsigned char>(256)};
  const std::wstring wide = Wide(name);
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(value.bytes.size());
    const LONG status = RegQueryValueExW(key, wide.c_str(), nullptr, &type, value.bytes.data(),
                                         &size);
    if (status == ERROR_SUCCESS) {
      value.type = type;
      // On success size is the number of bytes stored, so a REG_DWORD cuts the 256-byte buffer
      // down to 4.
      value.bytes.resize(size < value.bytes.size() ? size : value.bytes.size());
      return value;
    }
    if (status != ERROR_MORE_DATA) {
      return RawValue{status == ERROR_FILE_NOT_FOUND ? kValueAbsent : status, 0, {}};
    }
    // Here size is the length the value needs: one of 1000 bytes gets a buffer of 1002 for the
    // next try.
    value.bytes.assign(static_cast<size_t>(size) + 2, 0);
  }
  return RawValue{ERROR_MORE_DATA, 0, {}};
}

RawValue ReadValue(HKEY root, const char *subkey, const char *name) {
  UniqueKey key;
  const LONG status = OpenKeyForReading(root, subkey, &key);
  if (status != ERROR_SUCCESS) {
    return RawValue{status == ERROR_FILE_NOT_FOUND ? kValueAbsent : status, 0, {}};
  }
  return ReadValue(key.get(), name);
}

// Status and type are not looked at; a failed read holds no bytes and so yields no text.
std::string AnsiText(const RawValue &value) {
  std::wstring wide;
  for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
    const wchar_t unit = static_cast<wchar_t>(value.bytes[i] | (value.bytes[i + 1] << 8));
    if (unit == 0) break;
    wide += unit;
  }
  return AnsiOf(wide);
}
