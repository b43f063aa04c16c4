/*
 * Checks how a "Notification Packages" value is read and what is reported about it. Each row's raw
 * registry value goes through AnalysePackageList, and the resulting list through PackageListCheck
 * and NamesLexsieve, so the listing, the names, the outcome and the advice are all judged from the
 * same bytes. No registry is touched, which lets the rows hold values that are cut short, of odd
 * size or of the wrong type.
 */
#include "tools/lexsieve/status/package_list.h"

#include <gtest/gtest.h>

#include "tools/lexsieve/status/tests/registry_bytes.h"

namespace {

using namespace std::string_literals;

struct ListingCase {
  const char *name;
  RawValue value;
  PackageListing listing;
  // The names up to the first empty string, in the letter case of the value. Empty for a wrong
  // type and for a value that could not be read.
  std::vector<std::string> packages;
  Outcome outcome;
};

// Adds half a UTF-16 unit, so that a value of whole units gets an odd size. The bytes are taken by
// value, which leaves the caller's own as they were.
std::vector<unsigned char> OddSized(std::vector<unsigned char> bytes) {
  bytes.push_back('x');
  return bytes;
}

// A name that is found in a badly closed list is a warning, since it still counts as listed; a
// name the LSA does not reach is an error. A value that cannot be read is a warning too, because
// nothing is known about it.
const ListingCase kListings[] = {
    // As setup writes it, beside the packages Windows lists itself.
    {"listed last", MultiSz("scecli\0Lexsieve\0\0"s), PackageListing::kListed,
     {"scecli", "Lexsieve"}, Outcome::kOk},
    {"listed first, in another letter case", MultiSz("LEXSIEVE\0rassfm\0\0"s),
     PackageListing::kListed, {"LEXSIEVE", "rassfm"}, Outcome::kOk},
    {"alone", MultiSz("lexsieve\0\0"s), PackageListing::kListed, {"lexsieve"}, Outcome::kOk},
    // Only 'a' to 'z' fold, and a name must match whole.
    {"a longer name", MultiSz("Lexsieve2\0\0"s), PackageListing::kNotListed, {"Lexsieve2"},
     Outcome::kError},
    {"a name with a blank", MultiSz("Lexsieve \0\0"s), PackageListing::kNotListed,
     {"Lexsieve "}, Outcome::kError},
    {"the file name", MultiSz("Lexsieve.dll\0\0"s), PackageListing::kNotListed,
     {"Lexsieve.dll"}, Outcome::kError},
    {"not listed", MultiSz("scecli\0\0"s), PackageListing::kNotListed, {"scecli"},
     Outcome::kError},
    {"an empty list", MultiSz("\0"s), PackageListing::kNotListed, {}, Outcome::kError},
    {"0 bytes", Value(kRegMultiSz, {}), PackageListing::kNotListed, {}, Outcome::kError},
    // The LSA stops at the first empty string.
    {"behind an empty string", MultiSz("scecli\0\0Lexsieve\0\0"s), PackageListing::kHidden,
     {"scecli"}, Outcome::kError},
    {"behind a leading empty string", MultiSz("\0Lexsieve\0\0"s), PackageListing::kHidden, {},
     Outcome::kError},
    {"before and behind an empty string", MultiSz("Lexsieve\0\0Lexsieve\0\0"s),
     PackageListing::kListed, {"Lexsieve"}, Outcome::kOk},
    // Listed, but not closed as a REG_MULTI_SZ should be.
    {"no closing empty string", MultiSz("scecli\0Lexsieve\0"s), PackageListing::kListedMalformed,
     {"scecli", "Lexsieve"}, Outcome::kWarning},
    {"last entry without its zero", MultiSz("scecli\0Lexsieve"s),
     PackageListing::kListedMalformed, {"scecli", "Lexsieve"}, Outcome::kWarning},
    {"odd size", Value(kRegMultiSz, OddSized(Utf16Bytes("Lexsieve\0\0"s))),
     PackageListing::kListedMalformed, {"Lexsieve"}, Outcome::kWarning},
    {"odd size, not listed", Value(kRegMultiSz, {'x'}), PackageListing::kNotListed, {},
     Outcome::kError},
    // A character beyond ASCII is no letter of the name.
    {"a name with a character beyond ASCII", Value(kRegMultiSz, {'L', 0, 0xE9, 0, 0, 0, 0, 0}),
     PackageListing::kNotListed, {"L?"}, Outcome::kError},
    {"a REG_SZ naming it", Value(kRegSz, Utf16Bytes("Lexsieve\0"s)), PackageListing::kWrongType,
     {}, Outcome::kError},
    {"a REG_DWORD", Dword(7), PackageListing::kWrongType, {}, Outcome::kError},
    {"a REG_BINARY of 64 KiB", Value(kRegBinary, std::vector<unsigned char>(65536, 0xFF)),
     PackageListing::kWrongType, {}, Outcome::kError},
    {"absent", Absent(), PackageListing::kAbsent, {}, Outcome::kError},
    {"unreadable", Unreadable(5), PackageListing::kUnreadable, {}, Outcome::kWarning},
};

TEST(PackageList, TellsWhetherTheLsaReadsLexsieve) {
  for (const ListingCase &row : kListings) {
    SCOPED_TRACE(row.name);
    const PackageList list = AnalysePackageList(row.value);
    EXPECT_EQ(static_cast<int>(list.listing), static_cast<int>(row.listing));
    EXPECT_EQ(list.packages, row.packages);
    const Check check = PackageListCheck(list);
    EXPECT_EQ(check.outcome, row.outcome) << check.message;
    // Expected in every row, even for an absent or unreadable value.
    EXPECT_TRUE(check.at_next_start);
    // A warning still counts as naming Lexsieve when the value was read. The status test takes out
    // the unreadable row, a warning without any names.
    EXPECT_EQ(NamesLexsieve(list), row.outcome != Outcome::kError && row.value.status == 0)
        << check.message;
  }
}

TEST(PackageList, SaysWhatToDo) {
  struct Advice {
    RawValue value;
    const char *words;
  };
  // The odd sizes can be worked out: "Lexsieve" and two zeros are 10 units, 20 bytes, and one more
  // makes 21. With 500 letters and a zero in front there are 511 units, 1,022 bytes, and one more
  // makes 1,023.
  const Advice rows[] = {
      {MultiSz("scecli\0\0"s), "is not listed in \"Notification Packages\" under "
                               "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa (it lists scecli): "
                               "run lexsieve install, then restart"},
      {MultiSz("a\0\0Lexsieve\0\0"s), "only after an empty string, where the LSA stops reading"},
      {Value(kRegSz, Utf16Bytes("Lexsieve\0"s)), "is REG_SZ, not REG_MULTI_SZ"},
      {Value(kRegMultiSz, OddSized(Utf16Bytes("Lexsieve\0\0"s))), "an odd number of bytes, 21"},
      // A count for people, in thousands.
      {Value(kRegMultiSz, OddSized(Utf16Bytes(std::string(500, 'a') + "\0Lexsieve\0\0"s))),
       "an odd number of bytes, 1,023"},
      {Unreadable(5), "(error 5)"},
  };
  for (const Advice &row : rows) {
    const std::string message = PackageListCheck(AnalysePackageList(row.value)).message;
    EXPECT_NE(message.find(row.words), std::string::npos) << message;
  }
}

}  // namespace
