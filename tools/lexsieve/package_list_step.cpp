#include "tools/lexsieve/package_list_step.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "setup/multi_sz.h"
#include "setup/stored_value.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/lexsieve/status/raw_value.h"
#include "tools/lexsieve/status/registry_read.h"

namespace {

const char kLsaKey[] = kLsaRegistryKey;
const char kPackagesValue[] = "Notification Packages";
// The longest list that the module's commands edit; the program keeps to it when it adds.
const size_t kModuleListBytes = 255;

// UTF-16 units as bytes that the list functions walk as they walk an ANSI list: a zero unit is a
// zero byte, every other unit one to three bytes none of which is zero, and only the units below
// 0x80 are bytes below 0x80, so that no name matches by accident. Each unit is coded alone (a
// surrogate too), so that any sequence of units comes back exactly.
std::string UnitsToBytes(const std::vector<unsigned char> &stored) {
  std::string bytes;
  for (size_t i = 0; i + 1 < stored.size(); i += 2) {
    const unsigned unit = stored[i] | (unsigned(stored[i + 1]) << 8);
    if (unit < 0x80) {
      bytes += char(unit);
    } else if (unit < 0x800) {
      bytes += char(0xC0 | (unit >> 6));
      bytes += char(0x80 | (unit & 0x3F));
    } else {
      bytes += char(0xE0 | (unit >> 12));
      bytes += char(0x80 | ((unit >> 6) & 0x3F));
      bytes += char(0x80 | (unit & 0x3F));
    }
  }
  return bytes;
}

std::wstring BytesToUnits(const char *bytes, int size) {
  std::wstring units;
  for (int i = 0; i < size;) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (int k = 1; k < length && i + k < size; ++k) {
      unit = (unit << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    units += static_cast<wchar_t>(unit);
    i += length;
  }
  return units;
}

// The list's length in the ANSI code page, as the module reads it.
size_t AnsiSize(const std::wstring &units) {
  if (units.empty()) return 0;
  return static_cast<size_t>(WideCharToMultiByte(
      CP_ACP, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr));
}

// The bytes as hexadecimal pairs, the first 16 of them.
std::string HexOf(const std::vector<unsigned char> &bytes) {
  std::string text;
  char pair[4];
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
    snprintf(pair, sizeof pair, "%s%02X", i == 0 ? "" : " ", bytes[i]);
    text += pair;
  }
  return bytes.size() > 16 ? text + " ..." : text;
}

// The entries of UTF-16 text, quoted, characters beyond ASCII as '?'.
std::string EntriesOfWideText(const std::vector<unsigned char> &bytes) {
  std::string text, entry;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = bytes[i] | (unsigned(bytes[i + 1]) << 8);
    if (unit != 0) {
      entry += unit >= 0x20 && unit < 0x7F ? char(unit) : '?';
      continue;
    }
    if (entry.empty()) break;
    text += (text.empty() ? "\"" : ", \"") + entry + "\"";
    entry.clear();
  }
  if (!entry.empty()) text += (text.empty() ? "\"" : ", \"") + entry + "\"";
  return text;
}

// What the value is and holds, after its name.
std::string WhatItHolds(const RawValue &value) {
  const std::string type = RegistryTypeName(value.type);
  const std::string size = Counted(value.bytes.size(), "byte", "bytes");
  if (!MayHoldList(value.type)) {
    return type + ", a type that no list of names is written as, and holds " + size + " (" +
           HexOf(value.bytes) + ")";
  }
  if (ClassifyStoredValue(reinterpret_cast<const char *>(value.bytes.data()),
                          static_cast<int>(value.bytes.size())) == kWideText) {
    return type + " and holds " + size + " that read as UTF-16 text (" +
           EntriesOfWideText(value.bytes) + ")";
  }
  return type + " and holds " + size + " that do not read as a list of package names (" +
         HexOf(value.bytes) + ")";
}

std::string Refusal(const RawValue &value, const char *verb) {
  return std::string("\"") + kPackagesValue + "\" under " kLsaRegistryKeyText " is " +
         WhatItHolds(value) +
         "; setup edits only a list of names, and changed nothing. Rewrite it as a REG_MULTI_SZ "
         "of the packages it should list, then run lexsieve " +
         verb + " again";
}

// The value's entries in the layout the list functions walk; false for a value that is no list.
bool ListOf(const RawValue &value, std::string *list) {
  if (IsStringListType(value.type)) {
    *list = UnitsToBytes(value.bytes);
    return true;
  }
  if (!MayHoldList(value.type) ||
      ClassifyStoredValue(reinterpret_cast<const char *>(value.bytes.data()),
                          static_cast<int>(value.bytes.size())) != kNameList) {
    return false;
  }
  list->assign(value.bytes.begin(), value.bytes.end());
  return true;
}

// After a removal, the value as the registry now holds it: a package is said not listed only
// when no entry of the list read back names it, in any letter case.
PackageListStep CheckTakenOut(HKEY key, const char *package) {
  const RawValue value = ReadValue(key, kPackagesValue);
  if (value.status == kValueAbsent) return {ERROR_SUCCESS, ""};
  if (value.status != kValueRead) return {static_cast<LONG>(value.status), ""};
  std::string list;
  if (ListOf(value, &list) &&
      FindInMultiSz(package, list.data(), static_cast<int>(list.size())) < 0) {
    return {ERROR_SUCCESS, ""};
  }
  return {ERROR_WRITE_FAULT, std::string("the value read back after the removal still lists ") +
                                 package + "; the LSA keeps loading it: take it out of \"" +
                                 kPackagesValue + "\" under " kLsaRegistryKeyText " by hand"};
}

enum class Edit { kAdd, kRemove };

PackageListStep EditPackageList(Edit edit, const char *package, const char *verb) {
  UniqueKey key;
  LONG code =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLsaKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
  if (code != ERROR_SUCCESS) return {code, ""};
  const RawValue value = ReadValue(key.get(), kPackagesValue);
  if (value.status == kValueAbsent) {
    if (edit == Edit::kRemove) return {ERROR_SUCCESS, ""};
  } else if (value.status != kValueRead) {
    return {static_cast<LONG>(value.status), ""};
  }

  std::string list;
  if (value.status == kValueRead && !ListOf(value, &list)) {
    return {ERROR_INVALID_DATA, Refusal(value, verb)};
  }
  const int size = static_cast<int>(list.size());
  const bool listed = FindInMultiSz(package, list.data(), size) >= 0;
  // Nothing to do: the list is left as it was found, byte for byte.
  if (edit == Edit::kAdd && listed && value.type == REG_MULTI_SZ) return {ERROR_SUCCESS, ""};
  if (edit == Edit::kRemove && !listed) return {ERROR_SUCCESS, ""};

  // The module edits a list of at most 255 bytes in the ANSI code page. The program lists a
  // package only where the grown list stays within them, so that the module's uninstall can
  // still edit it, and takes it out only where the module's uninstall could too.
  if (edit == Edit::kRemove && AnsiSize(BytesToUnits(list.data(), size)) > kModuleListBytes) {
    return {ERROR_MORE_DATA, ""};
  }
  const int room = size + static_cast<int>(strlen(package)) + 3;
  list.resize(static_cast<size_t>(room), '\0');
  const int edited = edit == Edit::kAdd ? AddToMultiSz(package, &list[0], size, room)
                                        : RemoveFromMultiSz(package, &list[0], size);
  if (edited < 0) return {ERROR_MORE_DATA, ""};
  const std::wstring units = BytesToUnits(list.data(), edited);
  if (edit == Edit::kAdd && !listed && AnsiSize(units) > kModuleListBytes) {
    return {ERROR_MORE_DATA, ""};
  }
  code = RegSetValueExW(key.get(), L"Notification Packages", 0, REG_MULTI_SZ,
                        reinterpret_cast<const BYTE *>(units.data()),
                        static_cast<DWORD>(units.size() * sizeof(wchar_t)));
  if (code != ERROR_SUCCESS || edit == Edit::kAdd) return {code, ""};
  return CheckTakenOut(key.get(), package);
}

}  // namespace

PackageListStep AddToPackageList(const char *package, const char *verb) {
  return EditPackageList(Edit::kAdd, package, verb);
}
PackageListStep RemoveFromPackageList(const char *package, const char *verb) {
  return EditPackageList(Edit::kRemove, package, verb);
}
