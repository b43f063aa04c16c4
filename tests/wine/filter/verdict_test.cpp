// The verdicts of the installed module for word lists as administrators write them.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/word_list_test.h"

namespace {

struct VerdictCase {
  const char *name;
  // Rows whose list holds a NUL pass its length, 6 for "ab\0cd\n", because a literal converted
  // without one stops at the NUL.
  std::string list;
  std::wstring password;
  bool refused;
};

const std::string kLf("winter\nsummer2024\nLetMeIn\n");
// CR and LF each end a line, so every "\r\n" here leaves an empty line between its two bytes. That
// is why the empty password is refused with this list and accepted with kLf.
const std::string kCrLf("winter\r\nsummer2024\r\nLetMeIn\r\n");

const VerdictCase kCases[] = {
    {"listed word, LF ends", kLf, L"summer2024", true},
    {"first line, LF ends", kLf, L"winter", true},
    {"last line, LF ends", kLf, L"LetMeIn", true},
    {"word less its last character", kLf, L"summer202", false},
    {"word with one character added", kLf, L"summer20245", false},
    {"one letter in the other case", kLf, L"letMeIn", false},
    {"lower-case form of a capitalised line", kLf, L"letmein", false},
    {"empty password, LF ends and no blank line", kLf, L"", false},
    {"listed word, CR LF ends", kCrLf, L"summer2024", true},
    {"empty password, CR LF ends hold empty lines", kCrLf, L"", true},
    {"word with its CR, CR LF ends", kCrLf, L"winter\r", false},
    {"last line without a break", std::string("alpha\nomega"), L"omega", true},
    {"last line less its last character", std::string("alpha\nomega"), L"omeg", false},
    {"one byte, no break", std::string("x"), L"x", true},
    {"one byte, no break, empty password", std::string("x"), L"", false},
    {"list that begins with a break", std::string("\nfirst"), L"", true},
    {"two LF make an empty line", std::string("a\n\nb"), L"", true},
    {"CR alone ends a line", std::string("old\rmac"), L"mac", true},
    {"only line breaks", std::string("\r\n\n\r"), L"", true},
    {"only line breaks, a word", std::string("\r\n\n\r"), L"x", false},
    {"NUL bytes are part of a line", std::string("ab\0cd\n", 6), L"ab", false},
    {"password in a line that holds a NUL", std::string("ab\0cd\nzz", 8), L"zz", true},
    {"high bytes compare as they are", std::string("caf\xE9\n"), L"caf\u00E9", true},
    {"a character outside code page 1252 becomes its default character",
     std::string("pa?ss\n"), L"pa\u0416ss", true},
    {"a line saved as UTF-8 does not match the word its author meant",
     std::string("caf\xC3\xA9\n"), L"caf\u00E9", false},
};

class Verdicts : public WordListTest {};

TEST_F(Verdicts, FollowTheListLineByLine) {
  EventLogRecorder recorder(LexsieveModule());
  for (const VerdictCase &row : kCases) {
    SCOPED_TRACE(row.name);
    WriteWordList(row.list);
    EXPECT_EQ(Screen(row.password), row.refused ? FALSE : TRUE);
  }
  // A list that cannot be opened also gives TRUE, but with an event. Without this check, a row
  // that expects acceptance could pass although its list was never read.
  EXPECT_TRUE(recorder.events().empty()) << "a usable list wrote an event";
}

// The last step takes the word out again, so a module that kept an earlier list would give a stale
// verdict at the second or the third step.
TEST_F(Verdicts, AnEditedListTakesEffectAtTheNextCall) {
  WriteWordList("first\n");
  EXPECT_EQ(Screen(L"second"), TRUE);
  WriteWordList("first\nsecond\n");
  EXPECT_EQ(Screen(L"second"), FALSE);
  WriteWordList("first\n");
  EXPECT_EQ(Screen(L"second"), TRUE);
}

TEST_F(Verdicts, OnlyThePasswordIsRead) {
  WriteWordList("Listed1\n");
  wchar_t listed[] = L"Listed1";
  wchar_t other[] = L"Other";
  // UNICODE_STRING lengths count bytes: the 5 units of "Other" make 10 and the 7 of "Listed1" make
  // 14, the terminating zero left out.
  UNICODE_STRING account = {10, 10, other};
  UNICODE_STRING full_name = {10, 10, other};
  UNICODE_STRING password = {14, 14, listed};
  for (BOOLEAN set_operation : {FALSE, TRUE}) {
    EXPECT_EQ(PasswordFilterExport()(&account, &full_name, &password, set_operation), FALSE);
    // Null names must give the same verdict as names that are present.
    EXPECT_EQ(PasswordFilterExport()(nullptr, nullptr, &password, set_operation), FALSE);
  }
}

// What the LSA may hand over, whatever the list holds: a verdict, never a fault.
TEST_F(Verdicts, EveryPasswordTheLsaCanPassGetsAVerdict) {
  // The list holds an empty line and "ab". Byte lengths 4 and 5 both give 2 units, "ab", and are
  // refused; 6 gives "abc", which is not listed.
  WriteWordList("\r\nab\r\n");
  wchar_t ab[] = L"abc";
  EXPECT_EQ(ScreenRaw(0, 0, nullptr), FALSE) << "null buffer of length 0 is the empty password";
  EXPECT_EQ(ScreenRaw(5, 6, ab), FALSE) << "odd byte length: the last half unit is dropped";
  EXPECT_EQ(ScreenRaw(4, 6, ab), FALSE);
  EXPECT_EQ(ScreenRaw(6, 6, ab), TRUE);

  // 32767 units take 65534 bytes, the largest even number that a USHORT length can hold.
  std::wstring longest(32767, L'q');
  EXPECT_EQ(Screen(longest), TRUE);
  EXPECT_EQ(Screen(std::wstring(32767, L'\u0416')), TRUE);
}

// A password whose ANSI form fills the 256-byte buffer is compared as its first 256 bytes; the
// scan never reads further.
TEST_F(Verdicts, APasswordOf256BytesOrMoreIsComparedAsItsFirst256) {
  const std::string line(256, 'k');
  // 300 units are cut to 256 and match the second line, 255 match the third, and 254 match none,
  // since a password that is only the beginning of a line is not listed.
  WriteWordList("short\n" + line + "\n" + std::string(255, 'k') + "\n");
  EXPECT_EQ(Screen(std::wstring(256, L'k')), FALSE);
  EXPECT_EQ(Screen(std::wstring(300, L'k')), FALSE);
  EXPECT_EQ(Screen(std::wstring(255, L'k')), FALSE);
  EXPECT_EQ(Screen(std::wstring(254, L'k')), TRUE);
  // The password equals this line in full, but only its first 256 bytes are compared, and they
  // fall one short of the line's 257.
  WriteWordList(std::string(257, 'k') + "\n");
  EXPECT_EQ(Screen(std::wstring(257, L'k')), TRUE) << "a line longer than the buffer never matches";
}

}  // namespace
