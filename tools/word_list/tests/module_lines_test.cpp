// The list's lines as the module ends them: the self-check's choice of a line,
// and the line an administrator is shown for a refused password.
#include "tools/word_list/module_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pointer borrows the string's own storage, so it holds only while that string lives
// unchanged. It carries no length: callers pass size() beside it, since the lists hold NUL bytes
// that would cut a C string short.
const unsigned char *Bytes(const std::string &text) {
  return reinterpret_cast<const unsigned char *>(text.data());
}

// A row's line is compared only when a line is found, so rows with number 0 leave it empty. An
// empty line with a number above 0 is a real find.
struct FirstCase {
  const char *name;
  std::string list;
  uint64_t number;  // as the module counts lines; 0 for none
  std::string line;
};

const FirstCase kFirstCases[] = {
    {"first line", "winter\nsummer\n", 1, "winter"},
    {"a NUL byte in the first line", std::string("a\0b\nletmein\n", 12), 2, "letmein"},
    {"NUL bytes in every line", std::string("a\0\nb\0\n\0", 8), 0, ""},
    {"a NUL byte alone", std::string("\0", 1), 0, ""},
    {"UTF-16 LE text", std::string("p\0w\0\r\0\n\0", 8), 0, ""},
    {"a line of 256 bytes, then one of 255", std::string(256, 'k') + "\n" + std::string(255, 'j'),
     2, std::string(255, 'j')},
    {"only a line of 100,000 bytes", std::string(100000, 'x'), 0, ""},
    {"CR LF holds an empty line after a long one", std::string(300, 'x') + "\r\nz", 2, ""},
    {"an empty first line", "\nword", 1, ""},
    {"nothing after the last line end is a line", std::string(300, 'x') + "\n", 0, ""},
    {"last line without a break", std::string("\0\nlast", 6), 2, "last"},
};

// Taking the table by reference lets the compiler deduce kRows, so an added row is run without a
// count to update.
template <size_t kRows>
void ExpectFirstLines(const FirstCase (&rows)[kRows],
                      ModuleLine (*first)(const unsigned char *, uint32_t)) {
  for (const FirstCase &row : rows) {
    SCOPED_TRACE(row.name);
    const ModuleLine got = first(Bytes(row.list), uint32_t(row.list.size()));
    EXPECT_EQ(got.number, row.number);
    // The number, not the length, tells whether offset and length mean anything. substr throws if
    // the offset lies past the list's end.
    if (got.number != 0) EXPECT_EQ(row.list.substr(got.offset, got.length), row.line);
  }
}

TEST(ModuleLines, TheFirstLineAPasswordCanMatch) {
  ExpectFirstLines(kFirstCases, &FirstMatchableLine);
}

// The self-check's line: one whose match depends on no byte-order mark, UTF-8 or empty line.
const FirstCase kPlainCases[] = {
    {"an ASCII first line", "winter\nsummer\n", 1, "winter"},
    {"a byte-order mark before the first line", "\xEF\xBB\xBFpassword\r\nletmein\r\n", 3,
     "letmein"},
    {"UTF-8 first, then ASCII", "caf\xC3\xA9\nwinter\n", 2, "winter"},
    {"code page 1252 is what the module reads", "caf\xE9\nwinter\n", 1, "caf\xE9"},
    {"the empty line of a CR LF is passed over", std::string(300, 'x') + "\r\nz", 3, "z"},
    {"an empty first line", "\nword", 2, "word"},
    {"a NUL byte, then a long line, then a word",
     std::string("a\0b\n", 4) + std::string(256, 'k') + "\nlast", 3, "last"},
    {"only a byte-order mark and UTF-8", "\xEF\xBB\xBF" "abc\n\xC3\xA9t\xC3\xA9\n", 0, ""},
    {"half a UTF-8 character is no UTF-8", "\xC3\n", 1, "\xC3"},
    {"nothing", "", 0, ""},
};

TEST(ModuleLines, TheFirstLineAPasswordTypedAsWrittenMatches) {
  ExpectFirstLines(kPlainCases, &FirstPlainLine);
}

struct WordCase {
  const char *name;
  std::string list;
  std::string word;
  uint64_t line;  // as an editor counts lines; 0 for none
};

const WordCase kWordCases[] = {
    {"LF ends", "winter\nletmein\n", "letmein", 2},
    {"CR LF ends count once", "winter\r\nsummer\r\nletmein\r\n", "letmein", 3},
    {"lone CR ends", "a\rb\rc", "c", 3},
    {"mixed ends", "a\r\nb\nc\rd", "d", 4},
    {"the first of two equal lines", "x\ndup\ny\ndup\n", "dup", 2},
    {"a prefix of a line is not the line", "letmein1\n", "letmein", 0},
    {"a line is not a prefix of the word", "letme\n", "letmein", 0},
    {"the empty line inside a CR LF is the line it ends", "abc\r\ndef\n", "", 1},
    {"an empty line of its own", "abc\n\ndef", "", 2},
    {"nothing after the last end is no empty line", "abc\n", "", 0},
    {"the word after a NUL line", std::string("a\0b\nletmein\n", 12), "letmein", 2},
    {"letter case counts", "LetMeIn\n", "letmein", 0},
};

TEST(ModuleLines, TheEditorsLineOfARefusedWord) {
  for (const WordCase &row : kWordCases) {
    SCOPED_TRACE(row.name);
    // The word goes in with its own length, so an empty word is a valid search with length 0.
    EXPECT_EQ(EditorLineOfWord(Bytes(row.list), uint32_t(row.list.size()), Bytes(row.word),
                               uint32_t(row.word.size())),
              row.line);
  }
}

}  // namespace
