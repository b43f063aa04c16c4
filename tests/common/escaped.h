// Bytes as a C string literal writes them, for failure messages: line ends, tabs and zero bytes
// by name, every other byte outside printable ASCII as \xNN, a backslash doubled. Shared by the
// native tests and the wine tests.
#pragma once

#include <cstddef>
#include <string>

// At most `most` bytes are shown, then "...".
inline std::string Escaped(const std::string &bytes, size_t most = std::string::npos) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == most) return shown + "...";
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\t': shown += "\\t"; break;
      case '\0': shown += "\\0"; break;
      case '\\': shown += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          shown += "\\x";
          shown += kHex[c >> 4];
          shown += kHex[c & 15];
        } else {
          shown += char(c);
        }
    }
  }
  return shown;
}
