#include "setup/stored_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/common/escaped.h"

namespace {

using namespace std::string_literals;

// The UTF-16LE form of ASCII text.
std::string Wide(const std::string &ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct ClassifyCase {
  const char *name;
  std::string bytes;
  StoredValueKind kind;
};

const char *KindName(StoredValueKind kind) {
  return kind == kNameList ? "a list of names" : kind == kWideText ? "UTF-16 text" : "not names";
}

TEST(StoredValue, TellAListOfNamesFromWhatOnlyLooksLikeOne) {
  const ClassifyCase rows[] = {
      {"no bytes", "", kNameList},
      {"zeros only", "\0\0\0\0"s, kNameList},
      {"one name", "scecli\0\0"s, kNameList},
      {"a name without its zero byte", "scecli", kNameList},
      {"two names, zeros after the list", "scecli\0rassfm\0\0\0\0"s, kNameList},
      {"one name of one letter", "a\0\0"s, kNameList},
      // Two entries of one letter each are the shape of UTF-16 read byte by byte.
      {"two names of one letter each", "a\0b\0\0"s, kNotNames},
      {"UTF-16 text of two names", Wide("scecli\0rassfm\0\0"s), kWideText},
      {"UTF-16 text of one name", Wide("scecli\0\0"s), kWideText},
      {"UTF-16 text without its closing zeros", Wide("scecli"), kWideText},
      {"UTF-16 text beyond ASCII", "p\0k\0g\0\x16\x04\0\0\0\0"s, kWideText},
      {"UTF-16 text with a surrogate pair", "p\0\x3D\xD8\x00\xDE\0\0\0\0"s, kWideText},
      {"UTF-16 text with a lone surrogate", "p\0\x3D\xD8\0\0\0\0"s, kNotNames},
      {"a control byte in an entry", "scecli\0\x01\x02\0\0"s, kNotNames},
      {"DEL in an entry", "scecli\0a\x7F\0\0"s, kNotNames},
      {"a byte above ASCII, odd size", "pkg\xE9\0"s, kNotNames},
      // Even-sized, the same bytes also read as UTF-16 text, and are taken for it.
      {"a byte above ASCII, even size", "pkg\xE9\0\0"s, kWideText},
      {"an entry after the closing empty string", "scecli\0\0rassf\0\0"s, kNotNames},
      // Read two bytes at a time, the empty string is one zero unit between two entries.
      {"an entry after the closing empty string, even size", "scecli\0\0rassfm\0\0"s, kWideText},
      {"a DWORD", "\x01\0\0\0"s, kNotNames},
  };
  for (const ClassifyCase &row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": '" + Escaped(row.bytes) + "'");
    // Exactly the value's bytes on the heap, so that the sanitizers see a read past them.
    std::unique_ptr<char[]> exact(new char[row.bytes.size()]);
    std::copy(row.bytes.begin(), row.bytes.end(), exact.get());
    EXPECT_STREQ(KindName(ClassifyStoredValue(exact.get(), int(row.bytes.size()))),
                 KindName(row.kind));
  }
}

}  // namespace
