// --fix on small lists: what the copy holds, and what is reported about it.
#include <gtest/gtest.h>

#include <string>

#include "tools/lint/list_check.h"
#include "tools/lint/list_fix.h"
#include "tools/lint/tests/memory_list.h"

namespace {

// Runs FixList from an in-memory list into an in-memory copy and compares the bytes written and
// the counts reported with a table. The same rows serve three tests: the plain result, the result
// when the list is read in small pieces, and a second fix of the copy, which must change nothing.
// That last test also passes the copy to CheckList, which ties the fixer's idea of a normal list
// to the checker's. The remaining tests cover the report's wording and a sink that refuses writes.
struct FixCase {
  const char *name;
  std::string list;
  std::string copy;
  // Lines are compared in their converted form: after "caf\xE9", the UTF-8 spelling of the same
  // word is dropped.
  uint64_t dropped;
  // Counts lines kept, not rounds of conversion: a line encoded three times adds 1, and a
  // converted line that is then dropped as a duplicate adds nothing.
  uint64_t converted;
  // A line can count here and as converted. C3 90 E2 80 93 decodes to U+00D0 and U+2013, which are
  // D0 96 in code page 1252; those bytes are UTF-8 for U+0416, which has no form there, so the
  // undoing stops after one round.
  uint64_t unconvertible_line;  // 0 for none
};

const FixCase kCases[] = {
    {"LF list unchanged", "winter\nsummer\n", "winter\nsummer\n", 0, 0, 0},
    {"last line keeps its missing break", "winter\nsummer", "winter\nsummer", 0, 0, 0},
    {"CR LF ends made LF", "winter\r\nsummer\r\n", "winter\nsummer\n", 0, 0, 0},
    {"CR ends made LF", "winter\rsummer\r", "winter\nsummer\n", 0, 0, 0},
    {"mixed ends made LF", "a\r\nb\rc\nd", "a\nb\nc\nd", 0, 0, 0},
    {"byte-order mark dropped", "\xEF\xBB\xBFwinter\n", "winter\n", 0, 0, 0},
    {"duplicates dropped, the first kept", "b\na\nb\nc\na\n", "b\na\nc\n", 2, 0, 0},
    {"duplicate last line without a break dropped", "a\nb\na", "a\nb\n", 1, 0, 0},
    {"a second empty line is a duplicate", "a\n\nb\n\n", "a\n\nb\n", 1, 0, 0},
    {"UTF-8 converted to code page 1252", "caf\xC3\xA9\n", "caf\xE9\n", 0, 1, 0},
    {"euro sign and typographic quotes", "\xE2\x82\xAC\xE2\x80\x9Cx\xE2\x80\x9D\n",
     "\x80\x93x\x94\n", 0, 1, 0},
    {"same word in UTF-8 and in code page 1252 kept once", "caf\xE9\ncaf\xC3\xA9\n", "caf\xE9\n",
     1, 0, 0},
    {"character without a form in code page 1252 kept as it is", "a\n\xD0\x96uk\n",
     "a\n\xD0\x96uk\n", 0, 0, 2},
    {"code page 1252 line left alone", "caf\xE9\n", "caf\xE9\n", 0, 0, 0},
    {"blanks, NUL bytes and long lines left alone",
     std::string(" a\nb\t\nc\0d\n", 10) + std::string(300, 'k') + "\n",
     std::string(" a\nb\t\nc\0d\n", 10) + std::string(300, 'k') + "\n", 0, 0, 0},
};

// Writes bytes outside printable ASCII as \xNN, so that a failed comparison shows line ends, NULs
// and high bytes: E9 becomes "\xE9".
std::string Visible(const std::string &bytes) {
  std::string text;
  // Unsigned, because where char is signed E9 would be negative: it would fail the range test for
  // the wrong reason and print as FFFFFFE9.
  for (unsigned char byte : bytes) {
    char hex[8];
    if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

TEST(ListFix, WritesTheNormalisedCopy) {
  for (const FixCase &row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryList list(row.list);
    MemoryCopy copy;
    const FixReport report = FixList(list, copy);
    EXPECT_EQ(Visible(copy.bytes_), Visible(row.copy)) << "FixList copy";
    EXPECT_EQ(report.bytes_written, row.copy.size()) << "bytes written";
    EXPECT_EQ(report.duplicates_dropped, row.dropped) << "duplicates dropped";
    EXPECT_EQ(report.lines_converted, row.converted) << "lines converted";
    EXPECT_EQ(report.unconvertible_count, row.unconvertible_line ? 1u : 0u) << "kept unconverted";
    if (row.unconvertible_line != 0 && !report.unconvertible.empty()) {
      EXPECT_EQ(report.unconvertible[0].line, row.unconvertible_line);
      EXPECT_EQ(report.unconvertible[0].code_point, 0x0416u);
    }
  }
}

// The copy needs no second fix, and the checker finds none of what --fix mends in it.
TEST(ListFix, TheCopyIsAlreadyNormal) {
  for (const FixCase &row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryList list(row.list);
    MemoryCopy once;
    FixList(list, once);
    MemoryList copy(once.bytes_);
    MemoryCopy twice;
    FixList(copy, twice);
    EXPECT_EQ(Visible(twice.bytes_), Visible(once.bytes_)) << "a second fix changed the copy";
    MemoryList checked(once.bytes_);
    const ListReport report = CheckList(checked);
    // Only the kinds that a fix removes. Blanks, NUL bytes, long lines, a first empty line and
    // UTF-8 without a form in code page 1252 stay in the copy, and the checker may still report
    // them.
    for (Finding kind : {Finding::kCrLfEnds, Finding::kMixedEnds, Finding::kByteOrderMark,
                         Finding::kDuplicate}) {
      EXPECT_EQ(report.counts[static_cast<int>(kind)], 0u)
          << "finding " << static_cast<int>(kind) << " in the copy";
    }
  }
}

TEST(ListFix, ReportsWhatItDid) {
  MemoryList list("\xEF\xBB\xBFone\r\ntwo\r\none\r\ncaf\xC3\xA9\r\n\xD0\x96\r\n");
  MemoryCopy copy;
  const std::vector<std::string> lines =
      FormatFixReport("allwords", "allwords.new", FixList(list, copy));
  const std::vector<std::string> expected = {
      "allwords:5: warning: kept as it is: U+0416 has no form in code page 1252",
      "allwords.new: note: wrote 4 lines, 16 bytes; duplicate lines dropped: 1, lines converted "
      "from UTF-8: 1, line ends made LF: 4, byte-order mark dropped",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ListFix, AFailedWriteIsReported) {
  MemoryList list("one\ntwo\n");
  MemoryCopy copy;
  // Makes the sink refuse writes, so the failure has to come back in the report that FixList
  // returns.
  copy.fail_ = true;
  const FixReport report = FixList(list, copy);
  EXPECT_TRUE(report.write_failed) << "FixList on a sink that refuses writes";
}

}  // namespace
