// Registry values built as the registry stores them, for the tests of the checks that judge them.
#pragma once

#include <string>
#include <vector>

#include "tools/lexsieve/status/raw_value.h"

// The UTF-16LE bytes of an ASCII text, \0 included: "A\0B\0\0" gives 'A', 0, 'B', 0, 0 units.
inline std::vector<unsigned char> Utf16Bytes(const std::string &text) {
  std::vector<unsigned char> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  return bytes;
}

inline RawValue Value(uint32_t type, std::vector<unsigned char> bytes) {
  return RawValue{kValueRead, type, std::move(bytes)};
}

inline RawValue MultiSz(const std::string &text) { return Value(kRegMultiSz, Utf16Bytes(text)); }

inline RawValue Dword(uint32_t value) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  return Value(kRegDword, bytes);
}

inline RawValue Absent() { return RawValue{kValueAbsent, 0, {}}; }
inline RawValue Unreadable(long error) { return RawValue{error, 0, {}}; }
