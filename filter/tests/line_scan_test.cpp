#include "filter/line_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/tests/line_scan_reference.h"

namespace {

// The list and the word are copied into buffers of their exact size, so that the sanitizers see
// any read past either end.
bool Holds(const std::string &list, const std::string &word) {
  std::vector<unsigned char> exact_list(list.begin(), list.end());
  std::vector<unsigned char> exact_word(word.begin(), word.end());
  return ListHoldsLine(exact_list.data(), uint32_t(exact_list.size()), exact_word.data(),
                       uint32_t(exact_word.size()));
}

struct ScanCase {
  const char *name;
  std::string list;
  std::string word;
  bool holds;
};

const ScanCase kCases[] = {
    {"LF ends, each word", "one\ntwo\nthree\n", "two", true},
    {"LF ends, last word", "one\ntwo\nthree\n", "three", true},
    {"word less its last character", "one\ntwo\nthree\n", "thre", false},
    {"word with one character added", "one\ntwo\nthree\n", "threes", false},
    {"empty word, LF ends", "one\ntwo\n", "", false},
    {"CR LF ends, a word", "one\r\ntwo\r\n", "two", true},
    {"CR LF ends, the empty line between CR and LF", "one\r\ntwo\r\n", "", true},
    {"a word with its CR is not a line", "one\r\ntwo\r\n", "one\r", false},
    {"last line without a break", "one\ntwo", "two", true},
    {"last line less a character", "one\ntwo", "tw", false},
    {"one byte", "x", "x", true},
    {"one byte, empty word", "x", "", false},
    {"begins with a break", "\nx", "", true},
    {"two LF", "a\n\nb", "", true},
    {"CR alone", "a\rb", "b", true},
    {"case counts", "Winter\n", "winter", false},
    {"prefix of a line", "password1\n", "password", false},
    {"a line is a prefix of the word", "password\n", "password1", false},
    {"NUL inside a line", std::string("a\0b\n", 4), std::string("a\0b", 3), true},
    {"NUL does not end a line", std::string("a\0b\n", 4), "a", false},
    {"high bytes", "\xE9t\xE9\n", "\xE9t\xE9", true},
    {"empty list", "", "", false},
    {"a break only", "\n", "", true},
    {"a word in the middle of a line", "abcdef\n", "cd", false},
};

TEST(LineScan, FollowsTheLineContract) {
  for (const ScanCase &row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Holds(row.list, row.word), row.holds)
        << "ListHoldsLine, got " << !row.holds << ", expected " << row.holds;
  }
}

// Random lists over a small alphabet full of line ends, so that every shape of line and break
// turns up, compared with the reference scan.
TEST(LineScan, AgreesWithTheReferenceOnRandomLists) {
  std::mt19937 random(20261222);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\xff'};
  for (int round = 0; round < 20000; ++round) {
    std::string list(random() % 64, ' ');
    for (char &c : list) c = alphabet[random() % sizeof alphabet];
    std::string word;
    if (!list.empty() && random() % 2) {
      const size_t start = random() % list.size();
      word = list.substr(start, random() % 6);
    } else {
      word.resize(random() % 4);
      for (char &c : word) c = alphabet[random() % 2];
    }
    const bool expected = ReferenceListHoldsLine(
        reinterpret_cast<const unsigned char *>(list.data()), uint32_t(list.size()),
        reinterpret_cast<const unsigned char *>(word.data()), uint32_t(word.size()));
    ASSERT_EQ(Holds(list, word), expected) << "round " << round;
  }
}

}  // namespace
