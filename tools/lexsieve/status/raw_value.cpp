/*
 * Decodes raw registry data without any Windows call: a type number into its name, UTF-16LE bytes
 * into printable ASCII, and four little-endian bytes into a number.
 */
#include "tools/lexsieve/status/raw_value.h"

std::string RegistryTypeName(uint32_t type) {
  switch (type) {
    case 0: return "REG_NONE";
    case kRegSz: return "REG_SZ";
    case kRegExpandSz: return "REG_EXPAND_SZ";
    case kRegBinary: return "REG_BINARY";
    case kRegDword: return "REG_DWORD";
    case 5: return "REG_DWORD_BIG_ENDIAN";
    case 6: return "REG_LINK";
    case kRegMultiSz: return "REG_MULTI_SZ";
    case 8: return "REG_RESOURCE_LIST";
    case 9: return "REG_FULL_RESOURCE_DESCRIPTOR";
    case 10: return "REG_RESOURCE_REQUIREMENTS_LIST";
    case kRegQword: return "REG_QWORD";
    default: return "type " + std::to_string(type);
  }
}

std::string AsciiOfUtf16(const std::vector<unsigned char> &bytes) {
  std::string text;
  // The bound on i + 1 leaves out an odd last byte: 41 00 42 00 43 gives "AB".
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = bytes[i] | (unsigned(bytes[i + 1]) << 8);
    if (unit == 0) break;
    text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  }
  return text;
}

// *dword is left untouched when this returns false. The bytes 01 02 00 00 give 0x201, which is
// 513.
bool DwordOf(const RawValue &value, uint32_t *dword) {
  if (value.status != kValueRead || value.type != kRegDword || value.bytes.size() != 4) {
    return false;
  }
  *dword = value.bytes[0] | (uint32_t(value.bytes[1]) << 8) | (uint32_t(value.bytes[2]) << 16) |
           (uint32_t(value.bytes[3]) << 24);
  return true;
}
