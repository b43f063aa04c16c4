#include "filter/line_scan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/tests/line_scan_reference.h"

namespace {

// Each way the scan can be called: both methods, and the overload that picks one by itself.
struct Method {
  const char *name;
  bool (*scan)(const unsigned char *, uint32_t, const unsigned char *, uint32_t);
};

const Method kMethods[] = {
    {"word-at-a-time scan",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length, kScanWords);
     }},
    {"SSE2 scan",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length, kScanSse2);
     }},
    {"scan of the build's own choice",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length);
     }},
};

const unsigned char *Bytes(const std::string &text) {
  return reinterpret_cast<const unsigned char *>(text.data());
}

bool Reference(const std::string &list, const std::string &word) {
  return ReferenceListHoldsLine(Bytes(list), uint32_t(list.size()), Bytes(word),
                                uint32_t(word.size()));
}

// The list and the word are copied into buffers of their exact size, so that the sanitizers see
// any read past either end.
bool Holds(const Method &method, const std::string &list, const std::string &word) {
  std::vector<unsigned char> exact_list(list.begin(), list.end());
  std::vector<unsigned char> exact_word(word.begin(), word.end());
  return method.scan(exact_list.data(), uint32_t(exact_list.size()), exact_word.data(),
                     uint32_t(exact_word.size()));
}

// Line ends and other bytes below 0x20 written out, so that a failing case can be read.
std::string Shown(const std::string &text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += char(c);
    }
  }
  return shown.size() > 240 ? shown.substr(0, 240) + "..." : shown;
}

// Every method against the reference; true when all agreed.
bool AgreesWithReference(const std::string &list, const std::string &word) {
  const bool expected = Reference(list, word);
  bool agreed = true;
  for (const Method &method : kMethods) {
    const bool got = Holds(method, list, word);
    if (got != expected) {
      ADD_FAILURE() << method.name << " of word \"" << Shown(word) << "\" in list \""
                    << Shown(list) << "\" (" << list.size() << " bytes): got " << got
                    << ", expected " << expected;
      agreed = false;
    }
  }
  return agreed;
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
    // The wide scans let bytes 0x08 to 0x0F through as line ends and confirm them exactly.
    {"a tab does not end a line", "xxxxxxxxxxxxxxxxxxxxxxxx\tsecret\txxxxxxxxxxxxxxxxxxxx\n", "secret",
     false},
    {"a form feed does not end a line", "xxxxxxxxxxxxxxxxxxxxxxxxxx\fa\fxxxxxxxxxxxxxxxxxxxx\n",
     "", false},
    {"a word that holds a line end is never a line", "ab\ncd\nab\ncd\nab\ncd\nab\ncd\n", "ab\ncd",
     false},
    {"the last line of a long list, no break",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nsecret", "secret", true},
    {"the first line of a long list",
     "secret\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "secret", true},
    {"a long list whose last line is the word less one byte",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nsecre", "secret", false},
};

TEST(LineScan, FollowsTheLineContract) {
  for (const ScanCase &row : kCases) {
    SCOPED_TRACE(row.name);
    for (const Method &method : kMethods) {
      EXPECT_EQ(Holds(method, row.list, row.word), row.holds)
          << method.name << ", got " << !row.holds << ", expected " << row.holds;
    }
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
    ASSERT_TRUE(AgreesWithReference(list, word)) << "round " << round;
  }
}

// Longer lists, whose lines span several vectors, over bytes that probe each shortcut of the wide
// scans: the control bytes 0x08 to 0x0F that pass for line ends, 0x01 and '`' beside NUL and
// 'a' (a borrow runs on in the word-at-a-time test), high bytes and NUL. The word is one of the
// list's lines, that line with one byte changed, or any run of the list's bytes.
TEST(LineScan, AgreesWithTheReferenceOnLongerRandomLists) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'a', 'a', '`', 'b', '\r', '\n', '\t', '\b', '\x0f', '\x0e',
                           '\0', '\x01', '\x80', '\xff', '\x7f'};
  for (int round = 0; round < 6000; ++round) {
    const size_t line_ends = 1 + random() % 4;  // fewer or more, for shorter or longer lines
    std::string list(random() % 700, ' ');
    for (char &c : list) {
      c = alphabet[random() % sizeof alphabet];
      if ((c == '\r' || c == '\n') && random() % line_ends != 0) c = 'a';
    }
    std::string word;
    const unsigned pick = random() % 3;
    if (!list.empty()) {
      const size_t start = random() % list.size();
      if (pick == 0) {
        word = list.substr(start, random() % 300);
      } else {
        const size_t begin = list.find_last_of("\r\n", start);
        const size_t line = begin == std::string::npos ? 0 : begin + 1;
        const size_t end = list.find_first_of("\r\n", line);
        word = list.substr(line, end == std::string::npos ? std::string::npos : end - line);
        if (pick == 2 && !word.empty()) word[random() % word.size()] ^= 1;
      }
    }
    if (word.size() > 255) word.resize(255);  // no longer than a password can be
    ASSERT_TRUE(AgreesWithReference(list, word)) << "round " << round;
  }
}

// One line of each length around the vector widths, at each offset of a block, ended in each
// way, with the word that it is and the near misses that it is not.
TEST(LineScan, FindsEachLineLengthAtEveryOffset) {
  const char *const breaks[] = {"\n", "\r\n", "\r", ""};
  for (size_t length = 1; length <= 40; ++length) {
    std::string line(length, 'a');
    for (size_t i = 0; i < length; ++i) line[i] = char('a' + (i * 7) % 26);
    for (size_t offset = 0; offset <= 34; ++offset) {
      for (const char *end : breaks) {
        for (size_t after = 0; after <= 34; after += (*end == '\0' ? 35 : 11)) {
          // Filler lines of other bytes before and after, so that only the line itself matches.
          const std::string before = offset == 0 ? "" : std::string(offset - 1, 'z') + "\n";
          const std::string list = before + line + end + std::string(after, 'y');
          SCOPED_TRACE("line of " + std::to_string(length) + " at offset " +
                       std::to_string(before.size()) + ", then \"" + Shown(end) + "\" and " +
                       std::to_string(after) + " bytes");
          ASSERT_TRUE(Reference(list, line));
          std::string wrong_first = line, wrong_last = line;
          wrong_first[0] = 'Z';
          wrong_last[length - 1] = 'Z';
          const std::string variants[] = {line, wrong_first, wrong_last,
                                          line.substr(0, length - 1), line + "y", "y" + line};
          for (const std::string &word : variants) {
            if (!AgreesWithReference(list, word)) return;
          }
        }
      }
    }
  }
}

// The empty word against runs of line ends at every offset: an empty line exists exactly where
// two line ends meet, or at the very start.
TEST(LineScan, FindsEmptyLinesBetweenLineEndsAtEveryOffset) {
  const char *const runs[] = {"\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r", "\r\n\r\n", "\n\t\n"};
  for (size_t offset = 0; offset <= 40; ++offset) {
    for (const char *run : runs) {
      for (size_t after = 0; after <= 40; after += 5) {
        const std::string list = std::string(offset, 'x') + run + std::string(after, 'y');
        SCOPED_TRACE("\"" + Shown(run) + "\" at offset " + std::to_string(offset) + ", then " +
                     std::to_string(after) + " bytes");
        if (!AgreesWithReference(list, "")) return;
      }
    }
  }
}

// Two inaccessible pages around one accessible one: bytes placed at either edge of it fault on
// any read beyond them, which the sanitizers cannot see in memory they do not manage.
class GuardedPage {
 public:
  GuardedPage() : page_(size_t(sysconf(_SC_PAGESIZE))) {
    void *area = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
    base_ = area == MAP_FAILED ? nullptr : static_cast<unsigned char *>(area);
    if (base_ != nullptr) {
      mprotect(base_, page_, PROT_NONE);
      mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 3 * page_);
  }
  bool ready() const { return base_ != nullptr; }

  // Copies the bytes so that they end where the accessible page does.
  const unsigned char *AtEnd(const std::string &bytes) {
    unsigned char *at = base_ + 2 * page_ - bytes.size();
    memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  // Copies the bytes so that they begin where the accessible page does.
  const unsigned char *AtStart(const std::string &bytes) {
    memcpy(base_ + page_, bytes.data(), bytes.size());
    return base_ + page_;
  }

 private:
  size_t page_;
  unsigned char *base_;
};

// Lists that end exactly at a page boundary with the next page inaccessible, or begin at one with
// the page before inaccessible, and words that end at one, at every size around the vector
// widths: a read outside either range faults and ends the test program.
TEST(LineScan, ReadsNothingOutsideTheListOrTheWord) {
  GuardedPage list_page, word_page;
  ASSERT_TRUE(list_page.ready() && word_page.ready());
  std::mt19937 random(4096);
  const char alphabet[] = {'a', 'b', '\n', '\r', 'a', 'b'};
  for (size_t size = 1; size <= 100; ++size) {
    for (int round = 0; round < 40; ++round) {
      std::string list(size, 'a');
      for (char &c : list) c = alphabet[random() % sizeof alphabet];
      // The last line of the list, the first, or any run of its bytes, of 0 to 40 bytes.
      const size_t line = list.find_last_of("\r\n");
      const std::string word =
          round % 3 == 0   ? list.substr(line == std::string::npos ? 0 : line + 1)
          : round % 3 == 1 ? list.substr(0, list.find_first_of("\r\n"))
                           : list.substr(random() % size, random() % 41);
      const bool expected = Reference(list, word);
      const unsigned char *const word_at_end = word_page.AtEnd(word);
      const struct {
        const char *name;
        const unsigned char *list;
      } placements[] = {{"list ending at a page boundary", list_page.AtEnd(list)},
                        {"list beginning at a page boundary", list_page.AtStart(list)}};
      for (const auto &placement : placements) {
        for (const Method &method : kMethods) {
          const bool got = method.scan(placement.list, uint32_t(size), word_at_end,
                                       uint32_t(word.size()));
          ASSERT_EQ(got, expected) << method.name << ", " << placement.name << ", word \""
                                   << Shown(word) << "\" in \"" << Shown(list) << "\"";
        }
      }
    }
  }
}

}  // namespace
