// The lists and words that every implementation of the line scan is held to, natively and in the
// installed module: one table of named cases, and generators of lists shaped to trip a scan that
// looks at many bytes at once. A ScanRunner feeds the same lists to each implementation it is
// given and holds every answer against the reference scan.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filter/tests/line_scan_reference.h"
#include "tests/common/escaped.h"

inline bool ReferenceHolds(const std::string &list, const std::string &word) {
  return ReferenceListHoldsLine(reinterpret_cast<const unsigned char *>(list.data()),
                                uint32_t(list.size()),
                                reinterpret_cast<const unsigned char *>(word.data()),
                                uint32_t(word.size()));
}

struct ScanCase {
  const char *name;
  std::string list;
  std::string word;
  bool holds;
};

inline const std::vector<ScanCase> &NamedScanCases() {
  static const std::vector<ScanCase> cases = {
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
      {"a tab does not end a line", "xxxxxxxxxxxxxxxxxxxxxxxx\tsecret\txxxxxxxxxxxxxxxxxxxx\n",
       "secret", false},
      {"a form feed does not end a line", "xxxxxxxxxxxxxxxxxxxxxxxxxx\fa\fxxxxxxxxxxxxxxxxxxxx\n",
       "", false},
      {"a word that holds a line end is never a line", "ab\ncd\nab\ncd\nab\ncd\nab\ncd\n",
       "ab\ncd", false},
      {"the last line of a long list, no break",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nsecret", "secret", true},
      {"the first line of a long list",
       "secret\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "secret", true},
      {"a long list whose last line is the word less one byte",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nsecre", "secret", false},
  };
  return cases;
}

// One line of each length at each offset of a block, after a filler line of 'z', ended by each
// break and followed by each tail of 'y' (a list whose line has no break ends with it).
struct LineLayouts {
  std::vector<size_t> lengths;
  size_t longest_offset;
  std::vector<std::string> breaks;
  std::vector<size_t> tails;
};

// Runs of line ends at each offset of a block of 'x', followed by each tail of 'y'.
struct EmptyLineLayouts {
  size_t longest_offset;
  std::vector<size_t> tails;
};

// Random lists over an alphabet; with sparse_line_ends, CR and LF are thinned out at random so
// that lines grow long enough to span several vectors.
struct RandomLists {
  unsigned seed;
  int rounds;
  size_t shortest;
  size_t longest;
  std::string alphabet;
  bool sparse_line_ends;
  size_t longest_run;  // of the words taken from anywhere in the list
};

// Lists of each size from 1 up over {a, b, LF, CR}, a few rounds of each size.
struct SizedLists {
  unsigned seed;
  size_t longest;
  int rounds_per_size;
};

// One implementation of the scan: whether the list holds the word as a whole line.
struct ScanImplementation {
  std::string name;
  std::function<bool(const std::string &list, const std::string &word)> holds;
};

class ScanRunner {
 public:
  // With words_end_at_nul, a generated word ends before its first zero byte, as a password does
  // once the module has it.
  explicit ScanRunner(std::vector<ScanImplementation> implementations,
                      bool words_end_at_nul = false)
      : implementations_(std::move(implementations)), words_end_at_nul_(words_end_at_nul) {}

  // Each method returns false, after reporting, at the first list on which an implementation
  // disagreed with the reference.

  // The named cases, whose answers are written out: the reference must give them too.
  bool NamedCases() {
    bool agreed = true;
    for (const ScanCase &row : NamedScanCases()) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(ReferenceHolds(row.list, row.word), row.holds) << "the reference scan";
      for (const ScanImplementation &implementation : implementations_) {
        const bool got = implementation.holds(row.list, row.word);
        EXPECT_EQ(got, row.holds) << implementation.name;
        agreed = agreed && got == row.holds;
      }
    }
    return agreed;
  }

  // The line itself, and the near misses it is not: its first or last byte changed, a byte
  // short, a byte more at either end.
  bool LinesAtEveryOffset(const LineLayouts &layouts) {
    for (size_t length : layouts.lengths) {
      std::string line(length, 'a');
      for (size_t i = 0; i < length; ++i) line[i] = char('a' + (i * 7) % 26);
      std::string wrong_first = line, wrong_last = line;
      wrong_first[0] = 'Z';
      wrong_last[length - 1] = 'Z';
      const std::vector<std::string> words = {
          line, wrong_first, wrong_last, line.substr(0, length - 1), line + "y", "y" + line};
      for (size_t offset = 0; offset <= layouts.longest_offset; ++offset) {
        const std::string before = offset == 0 ? "" : std::string(offset - 1, 'z') + "\n";
        for (const std::string &end : layouts.breaks) {
          for (size_t tail : end.empty() ? std::vector<size_t>{0} : layouts.tails) {
            const std::string list = before + line + end + std::string(tail, 'y');
            SCOPED_TRACE("line of " + std::to_string(length) + " at offset " +
                         std::to_string(before.size()) + ", then \"" + Escaped(end) + "\" and " +
                         std::to_string(tail) + " bytes");
            if (!ReferenceHolds(list, line)) {
              ADD_FAILURE() << "the reference scan misses the line itself";
              return false;
            }
            if (!AgreeOnList(list, words)) return false;
          }
        }
      }
    }
    return true;
  }

  // The empty word: an empty line exists exactly where two line ends meet, or at the very start.
  bool EmptyLinesBetweenLineEnds(const EmptyLineLayouts &layouts) {
    const char *const runs[] = {"\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r", "\r\n\r\n", "\n\t\n"};
    for (size_t offset = 0; offset <= layouts.longest_offset; ++offset) {
      for (const char *run : runs) {
        for (size_t tail : layouts.tails) {
          const std::string list = std::string(offset, 'x') + run + std::string(tail, 'y');
          SCOPED_TRACE("\"" + Escaped(run) + "\" at offset " + std::to_string(offset) +
                       ", then " + std::to_string(tail) + " bytes");
          if (!AgreeOnList(list, {""})) return false;
        }
      }
    }
    return true;
  }

  // The words: one of the list's lines, that line with one byte changed, a run of bytes from
  // anywhere, and a short word of the alphabet's first two bytes; none longer than a password.
  bool Random(const RandomLists &lists) {
    std::mt19937 random(lists.seed);
    for (int round = 0; round < lists.rounds; ++round) {
      std::string list(lists.shortest + random() % (lists.longest - lists.shortest + 1), ' ');
      const size_t line_ends = lists.sparse_line_ends ? 1 + random() % 4 : 1;
      for (char &c : list) {
        c = lists.alphabet[random() % lists.alphabet.size()];
        if ((c == '\r' || c == '\n') && random() % line_ends != 0) c = lists.alphabet[0];
      }
      std::vector<std::string> words;
      if (!list.empty()) {
        const size_t at = random() % list.size();
        const std::string line = LineAt(list, at);
        std::string changed = line;
        if (!changed.empty()) changed[random() % changed.size()] ^= 1;
        words = {line, changed, list.substr(random() % list.size(),
                                            random() % (lists.longest_run + 1))};
      }
      std::string short_word(random() % 4, ' ');
      for (char &c : short_word) c = lists.alphabet[random() % 2];
      words.push_back(short_word);
      for (std::string &word : words) {
        if (word.size() > 255) word.resize(255);
      }
      SCOPED_TRACE("round " + std::to_string(round));
      if (!AgreeOnList(list, words)) return false;
    }
    return true;
  }

  // The words: the list's last line, its first, a run of up to 40 bytes, and the empty word.
  bool Sized(const SizedLists &lists) {
    std::mt19937 random(lists.seed);
    const char alphabet[] = {'a', 'b', '\n', '\r', 'a', 'b'};
    for (size_t size = 1; size <= lists.longest; ++size) {
      for (int round = 0; round < lists.rounds_per_size; ++round) {
        std::string list(size, 'a');
        for (char &c : list) c = alphabet[random() % sizeof alphabet];
        const size_t last = list.find_last_of("\r\n");
        const std::vector<std::string> words = {
            list.substr(last == std::string::npos ? 0 : last + 1),
            list.substr(0, list.find_first_of("\r\n")), list.substr(random() % size, random() % 41),
            ""};
        SCOPED_TRACE("a list of " + std::to_string(size) + " bytes");
        if (!AgreeOnList(list, words)) return false;
      }
    }
    return true;
  }

 private:
  // The line of the list that holds the byte at `at`, or the next one when that byte ends a line.
  static std::string LineAt(const std::string &list, size_t at) {
    const size_t begin = list.find_last_of("\r\n", at);
    const size_t line = begin == std::string::npos ? 0 : begin + 1;
    const size_t end = list.find_first_of("\r\n", line);
    return list.substr(line, end == std::string::npos ? std::string::npos : end - line);
  }

  // Every implementation against the reference, on the list and each word; true when all agreed.
  bool AgreeOnList(const std::string &list, const std::vector<std::string> &words) {
    bool agreed = true;
    for (std::string word : words) {
      if (words_end_at_nul_) word = word.substr(0, word.find('\0'));
      const bool expected = ReferenceHolds(list, word);
      for (const ScanImplementation &implementation : implementations_) {
        const bool got = implementation.holds(list, word);
        if (got == expected) continue;
        ADD_FAILURE() << implementation.name << " of word \"" << Escaped(word, 240)
                      << "\" in list \"" << Escaped(list, 240) << "\" (" << list.size()
                      << " bytes): got " << got << ", expected " << expected;
        agreed = false;
      }
    }
    return agreed;
  }

  std::vector<ScanImplementation> implementations_;
  bool words_end_at_nul_;
};
