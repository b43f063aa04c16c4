#include "setup/multi_sz.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "setup/tests/multi_sz_model.h"
#include "tests/common/escaped.h"

namespace {

using namespace std::string_literals;

// Not zero, so a walk past the size finds no terminator there to stop it by luck; no name or word
// below contains this byte.
const unsigned char kPoison = 0xBD;

// A list of the given size made of one entry padded out with 'x', well-formed.
std::string ListOfSize(size_t size) { return "scecli\0"s + std::string(size - 9, 'x') + "\0\0"s; }

// The caller's buffer: the list, then poison up to the capacity, in a block of exactly that size
// so that the sanitizers see any access past it, and the poison any walk past the size.
std::vector<char> Buffer(const std::string &list, size_t capacity) {
  // The larger of the two, because a row may give a capacity below the list's size (3 bytes,
  // capacity 2) and the copy must still fit.
  std::vector<char> buffer(std::max(capacity, list.size()), char(kPoison));
  std::copy(list.begin(), list.end(), buffer.begin());
  return buffer;
}

// Keeps the zero bytes inside the range; size must lie between 0 and the buffer's size.
std::string Text(const std::vector<char> &buffer, int size) {
  return std::string(buffer.begin(), buffer.begin() + size);
}

// List bytes as the cases are written, quoted.
std::string Shown(const std::string &bytes) { return "'" + Escaped(bytes) + "'"; }

enum Operation { kCompare, kFind, kAdd, kRemove };

struct EditCase {
  const char *name;
  Operation operation;
  std::string text;  // the name, or the first string for kCompare
  std::string list;  // the list, or the second string for kCompare
  int capacity;      // for kAdd; 0 gives ample room
  // For kCompare 0 or -1, where -1 means different and gives no order; for kFind the entry's byte
  // offset or -1; for kAdd the new size, the old one if nothing is added, or -1 if it does not
  // fit; for kRemove the new size, which is 1 even for a list of 0 bytes.
  int result;
  std::string after;  // the list's bytes afterwards, for kAdd and kRemove
};

const EditCase kCases[] = {
    {"equal but for case", kCompare, "pkg", "PKG", 0, 0, ""},
    {"a prefix", kCompare, "abc", "abcd", 0, -1, ""},
    {"a longer string", kCompare, "abcd", "abc", 0, -1, ""},
    {"no folding above 0x7F", kCompare, "\xE0", "\xC0", 0, -1, ""},
    {"no folding of '`' and '{', beside 'a' and 'z'", kCompare, "`{", "@[", 0, -1, ""},
    {"'a' and 'z' fold", kCompare, "az", "AZ", 0, 0, ""},
    {"two empty strings", kCompare, "", "", 0, 0, ""},

    {"the second entry", kFind, "B", "A\0B\0\0"s, 0, 2, ""},
    {"in another case", kFind, "b", "A\0B\0\0"s, 0, 2, ""},
    {"an empty list", kFind, "A", "\0"s, 0, -1, ""},
    {"a list of 0 bytes", kFind, "A", "", 0, -1, ""},
    {"an entry that starts with the name", kFind, "A", "AB\0A\0\0"s, 0, 3, ""},
    {"past the first empty string", kFind, "B", "A\0\0B\0\0"s, 0, -1, ""},
    {"a last entry without its zero", kFind, "B", "A\0B"s, 0, 2, ""},
    {"past the size", kFind, "B", "A\0"s, 0, -1, ""},

    {"to a list of one entry", kAdd, "N", "A\0\0"s, 0, 5, "A\0N\0\0"s},
    {"listed in another case", kAdd, "n", "A\0N\0\0"s, 0, 5, "A\0N\0\0"s},
    {"listed, the last entry without its zero", kAdd, "n", "A\0N"s, 0, 3, "A\0N"s},
    {"to an empty list", kAdd, "Lexsieve", "\0"s, 0, 10, "Lexsieve\0\0"s},
    {"to 0 bytes", kAdd, "Lexsieve", "", 0, 10, "Lexsieve\0\0"s},
    {"no final empty string", kAdd, "Lexsieve", "scecli\0"s, 0, 17, "scecli\0Lexsieve\0\0"s},
    {"no zero at all", kAdd, "Lexsieve", "scecli", 0, 17, "scecli\0Lexsieve\0\0"s},
    {"before an empty string inside the value", kAdd, "N", "A\0\0B\0\0"s, 0, 8,
     "A\0N\0\0B\0\0"s},
    {"exactly filling the capacity", kAdd, "N", "A\0\0"s, 5, 5, "A\0N\0\0"s},
    {"one byte short of the capacity", kAdd, "N", "A\0\0"s, 4, -1, "A\0\0"s},
    {"no final zero, one byte short", kAdd, "N", "A\0"s, 4, -1, "A\0"s},
    {"no zero at all, one byte short", kAdd, "N", "A", 4, -1, "A"},
    {"246 bytes grow to 255", kAdd, "Lexsieve", ListOfSize(246), 255, 255,
     ListOfSize(246).substr(0, 245) + "Lexsieve\0\0"s},
    {"247 bytes would grow past 255", kAdd, "Lexsieve", ListOfSize(247), 255, -1,
     ListOfSize(247)},
    {"a size past the capacity", kAdd, "N", "A\0\0"s, 2, -1, "A\0\0"s},
    {"an empty name", kAdd, "", "A\0\0"s, 0, 3, "A\0\0"s},

    {"the middle entry, in another case", kRemove, "n", "A\0N\0B\0\0"s, 0, 5, "A\0B\0\0"s},
    {"the only entry", kRemove, "N", "N\0\0"s, 0, 1, "\0"s},
    {"not listed", kRemove, "X", "A\0\0"s, 0, 3, "A\0\0"s},
    {"0 bytes", kRemove, "X", "", 0, 1, ""},
    {"both of two, in either case", kRemove, "N", "N\0A\0n\0\0"s, 0, 3, "A\0\0"s},
    {"the name twice, with another between", kRemove, "LexsieveHashes",
     "LexsieveHashes\0scecli\0LEXSIEVEHASHES\0\0"s, 0, 8, "scecli\0\0"s},
    {"twice in a row, the second without its zero", kRemove, "N", "A\0N\0N"s, 0, 2, "A\0"s},
    {"every entry the name", kRemove, "N", "N\0n\0N\0\0"s, 0, 1, "\0"s},
    {"twice, but the second past the first empty string", kRemove, "N", "N\0\0N\0\0"s, 0, 4,
     "\0N\0\0"s},
    {"a last entry without its zero", kRemove, "N", "A\0N"s, 0, 2, "A\0"s},
    {"an only entry without its zero", kRemove, "N", "N", 0, 1, "\0"s},
    {"no final empty string", kRemove, "N", "A\0N\0"s, 0, 2, "A\0"s},
    {"the first entry, no final empty string", kRemove, "N", "N\0A"s, 0, 1, "A"},
    {"past the first empty string", kRemove, "N", "A\0\0N\0\0"s, 0, 6, "A\0\0N\0\0"s},
};

TEST(MultiSz, EditsTheListsOfTheCases) {
  for (const EditCase &row : kCases) {
    SCOPED_TRACE(row.name);
    const int size = int(row.list.size());
    if (row.operation == kCompare) {
      // The vectors hold only the characters, so each needs its own closing zero, which is then
      // the last byte of its block.
      std::vector<char> a(row.text.begin(), row.text.end()), b(row.list.begin(), row.list.end());
      a.push_back(0);
      b.push_back(0);
      EXPECT_EQ(CompareNoCase(a.data(), b.data()), row.result)
          << "CompareNoCase(" << Shown(row.text) << ", " << Shown(row.list) << ")";
      continue;
    }
    const int capacity = row.capacity ? row.capacity : size + 32;
    // Only adding may use room past the list; searching and removing get exactly its bytes, and
    // for an empty list none at all.
    std::vector<char> buffer = Buffer(row.list, row.operation == kAdd ? capacity : size);
    const std::vector<char> before = buffer;
    int result = 0;
    if (row.operation == kFind) result = FindInMultiSz(row.text.c_str(), buffer.data(), size);
    if (row.operation == kAdd) result = AddToMultiSz(row.text.c_str(), buffer.data(), size, capacity);
    if (row.operation == kRemove) result = RemoveFromMultiSz(row.text.c_str(), buffer.data(), size);
    EXPECT_EQ(result, row.result) << "of " << Shown(row.text) << " and " << Shown(row.list);
    if (row.operation == kFind) {
      EXPECT_EQ(buffer, before) << "the search changed the list";
      continue;
    }
    // Keeps the read inside the buffer should a row expect more bytes than it holds; the
    // comparison then fails instead.
    const int written = std::min<int>(int(row.after.size()), int(buffer.size()));
    EXPECT_EQ(Shown(Text(buffer, written)), Shown(row.after)) << "the list afterwards";
    // Matters for kAdd alone, as the other buffers end at size. "A\0\0" gets 35 bytes, and after
    // growing to 5 its bytes 5 to 34 must still be poison.
    for (size_t i = size_t(std::max(written, size)); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], before[i]) << "byte " << i << " past the list was written";
    }
  }
}

// Random lists, regular and mangled, and names from a small pool, against the plain model.
class RandomLists {
 public:
  explicit RandomLists(unsigned start) : random_(start) {}

  std::string Name() {
    // Case variants that must match, near misses one character shorter and longer, and two bytes
    // above 0x7F that must not fold into each other.
    static const char *const kNames[] = {"Lexsieve", "LEXSIEVE", "lexsieve", "scecli", "N",
                                         "n", "rassfm", "\xE0", "\xC0", "Lexsiev", "Lexsievex"};
    return kNames[Below(sizeof kNames / sizeof kNames[0])];
  }

  std::string List() {
    std::string bytes;
    const size_t entries = Below(6);
    for (size_t i = 0; i < entries; ++i) {
      bytes += Below(3) == 0 ? Name() : Word();
      bytes += '\0';
      if (Below(12) == 0) bytes += '\0';  // an empty string inside the value
    }
    bytes += '\0';
    // A list without entries is a single zero here: the first case turns it into 0 bytes, and the
    // second leaves it alone, since its size less 2 would wrap around.
    switch (Below(5)) {  // how the value may be mangled
      case 0: bytes.pop_back(); break;                               // no final empty string
      case 1: if (bytes.size() >= 2) bytes.resize(bytes.size() - 2); break;  // no zero at all
      case 2: bytes += std::string(Below(3), '\0'); break;           // zeros after the list
      default: break;
    }
    return bytes;
  }

  // Gives 0 to bound - 1; bound must be at least 1, since 0 would wrap to the whole range of
  // size_t.
  size_t Below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }

 private:
  std::string Word() {
    std::string word(1 + Below(5), 'a');
    // The bound equals the number of bytes in the literal; one more could pick its closing zero
    // and split the word in two.
    for (char &c : word) c = "aAbBzZ\x7F\x80\xE0\xC0"[Below(10)];
    return word;
  }

  std::mt19937 random_;
};

TEST(MultiSz, RandomListsAgreeWithThePlainModel) {
  for (unsigned start = 1; start <= 20000; ++start) {
    RandomLists random(start);
    const std::string list = random.List();
    const std::string name = random.Name();
    const int size = int(list.size());
    SCOPED_TRACE("start value " + std::to_string(start) + ": " + Shown(name) + " and " + Shown(list));

    std::vector<char> exact = Buffer(list, list.size());
    ASSERT_EQ(FindInMultiSz(name.c_str(), exact.data(), size), ModelFind(name, list));

    const std::string grown = ModelAdd(name, list);
    // Growth is at most the name plus three zeros, when the last entry lacks its own. The spare
    // room runs from 0 to the name's length plus 4, so both refusals and fits occur; a listed name
    // must succeed even with no room.
    const int capacity = size + int(random.Below(name.size() + 5));
    std::vector<char> room = Buffer(list, size_t(capacity));
    const std::vector<char> before = room;
    const int added = AddToMultiSz(name.c_str(), room.data(), size, capacity);
    if (int(grown.size()) > capacity) {
      ASSERT_EQ(added, -1) << "AddToMultiSz with a capacity of " << capacity;
      ASSERT_EQ(room, before) << "AddToMultiSz wrote though the list did not fit";
    } else {
      ASSERT_EQ(Shown(Text(room, added)), Shown(grown)) << "AddToMultiSz";
      ASSERT_TRUE(std::equal(room.begin() + added, room.end(), before.begin() + added))
          << "AddToMultiSz wrote past the new size";
    }

    const std::string shrunk = ModelRemove(name, list);
    // Reuses the buffer of the search, which must therefore have left the list as it was.
    const int removed = RemoveFromMultiSz(name.c_str(), exact.data(), size);
    ASSERT_EQ(removed, int(shrunk.size())) << "RemoveFromMultiSz";
    // For a list of 0 bytes the result is 1, but the buffer has no byte to read back.
    if (size > 0) ASSERT_EQ(Shown(Text(exact, removed)), Shown(shrunk)) << "RemoveFromMultiSz";
  }
}

// What install and uninstall do in turn: a list that did not hold the name gets back its entries.
TEST(MultiSz, RemoveUndoesAddOnWellFormedLists) {
  for (unsigned start = 1; start <= 2000; ++start) {
    RandomLists random(start);
    std::string list;
    // Draws again until the list is properly closed. Adding supplies missing zeros and removing
    // leaves them: "A\0" would come back as "A\0\0".
    do list = random.List(); while (ModelParse(list).open_entry || ModelParse(list).tail.empty());
    const std::string name = random.Name();
    // Adding would change nothing here, and removing would then take out an entry that was there
    // before.
    if (ModelFind(name, list) >= 0) continue;
    SCOPED_TRACE(Shown(name) + " and " + Shown(list));
    // At most five entries of up to nine characters are drawn, so 255 bytes leave room for any
    // name of the pool.
    std::vector<char> buffer = Buffer(list, 255);
    const int added = AddToMultiSz(name.c_str(), buffer.data(), int(list.size()), 255);
    ASSERT_GT(added, 0);
    const int removed = RemoveFromMultiSz(name.c_str(), buffer.data(), added);
    ASSERT_EQ(Shown(Text(buffer, removed)), Shown(list));
  }
}

}  // namespace
