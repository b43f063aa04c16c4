// A registry value as read, whatever its type and size, for the checks that judge it.
// Platform-free: the types are the registry's own numbers.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

const uint32_t kRegSz = 1;
const uint32_t kRegExpandSz = 2;
const uint32_t kRegBinary = 3;
const uint32_t kRegDword = 4;
const uint32_t kRegMultiSz = 7;
const uint32_t kRegQword = 11;

const long kValueRead = 0;
const long kValueAbsent = 2;  // ERROR_FILE_NOT_FOUND: no such value, or no such key

struct RawValue {
  long status;    // kValueRead, kValueAbsent, or the Win32 error of the read
  uint32_t type;  // when read
  std::vector<unsigned char> bytes;  // as stored: strings in UTF-16LE
};

// "REG_MULTI_SZ", or "type 42" for a number the registry gives no name.
std::string RegistryTypeName(uint32_t type);

// The string of a REG_SZ or REG_EXPAND_SZ value, up to its first zero or its end; characters
// beyond ASCII as '?'. Platform code converts properly where a path must be opened.
std::string AsciiOfUtf16(const std::vector<unsigned char> &bytes);

// The value of a REG_DWORD of exactly 4 bytes; false for anything else.
bool DwordOf(const RawValue &value, uint32_t *dword);
