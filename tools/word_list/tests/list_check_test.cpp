// The checker on small lists, one finding each, as lexsieve lint reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/word_list/duplicate_index.h"
#include "tools/word_list/list_check.h"
#include "tools/word_list/tests/memory_list.h"

namespace {

// One finding cut down to what the tables compare. Line is 0 for a finding about the whole list,
// such as CR LF ends. Other depends on the kind: the earlier line for a duplicate, the length in
// bytes for a line of 256 bytes or more, and 0 in the remaining rows.
struct Expected {
  Finding kind;
  uint64_t line;
  uint64_t other;
};

// One list and what the checker must say about it. Findings may stand in any order, because the
// test sorts them before it compares. An empty set of findings also means that exit status 0 is
// expected, so a row needs no field for the status.
struct CheckCase {
  const char *name;
  // A std::string and not a C string, since some lists hold NUL bytes. Those rows pass the length
  // themselves: "ab\0cd\nzz\n" is given with 9, where a bare literal would stop at "ab".
  std::string list;
  std::vector<Expected> findings;
  // Lines as the checker counts them: a last line without a break counts, and text that ends in a
  // break adds no empty line after it. "winter\nsummer" and "winter\nsummer\n" are both 2.
  uint64_t lines;
};

// The parentheses matter: with braces the two arguments would be taken as a list of two characters
// and not as a count and a fill byte.
std::string Bytes(size_t count, char byte) { return std::string(count, byte); }

// Read by two tests, once whole and once in small pieces, so a new row is covered by both. A hex
// escape takes in each hex digit that follows it: a row whose text after an escape starts with a
// digit or with a letter from a to f must split the literal there. The rows of 255, 256 and 257
// bytes hold both sides of the length limit: no finding, the finding for exactly 256, and the one
// for longer lines.
const CheckCase kCases[] = {
    {"clean list, LF ends", "winter\nsummer2024\nLetMeIn\n", {}, 3},
    {"clean list, last line without a break", "winter\nsummer", {}, 2},
    {"clean list, CR ends", "winter\rsummer\r", {}, 2},
    {"empty list", "", {{Finding::kEmptyList, 0, 0}}, 0},
    {"CR LF ends", "winter\r\nsummer\r\n", {{Finding::kCrLfEnds, 0, 0}}, 2},
    {"mixed LF and CR", "a\nb\rc\n", {{Finding::kMixedEnds, 0, 0}}, 3},
    {"mixed LF and CR LF", "a\nb\r\nc\n",
     {{Finding::kCrLfEnds, 0, 0}, {Finding::kMixedEnds, 0, 0}}, 3},
    {"byte-order mark, first line not taken for UTF-8", "\xEF\xBB\xBFwinter\nsummer\n",
     {{Finding::kByteOrderMark, 1, 0}}, 2},
    {"leading blank", "a\n b\n", {{Finding::kLeadingBlank, 2, 0}}, 2},
    {"leading tab", "\tb\n", {{Finding::kLeadingBlank, 1, 0}}, 1},
    {"trailing blank before CR", "a\rb \r", {{Finding::kTrailingBlank, 2, 0}}, 2},
    {"trailing tab, last line", "a\nb\t", {{Finding::kTrailingBlank, 2, 0}}, 2},
    {"a blank alone leads and trails", "a\n \n",
     {{Finding::kLeadingBlank, 2, 0}, {Finding::kTrailingBlank, 2, 0}}, 2},
    {"empty line", "a\n\nb\n", {{Finding::kEmptyLine, 2, 0}}, 3},
    {"list that begins with a break", "\na\n", {{Finding::kEmptyLine, 1, 0}}, 2},
    {"duplicate", "alpha\nbeta\nalpha\n", {{Finding::kDuplicate, 3, 1}}, 3},
    {"duplicate across line-end kinds", "alpha\r\nbeta\nalpha",
     {{Finding::kCrLfEnds, 0, 0}, {Finding::kMixedEnds, 0, 0}, {Finding::kDuplicate, 3, 1}}, 3},
    {"prefix of a line is no duplicate", "alpha\nalph\nalphab\n", {}, 3},
    {"other letter case is no duplicate", "Alpha\nalpha\n", {}, 2},
    {"UTF-8 line", "cafe\ncaf\xC3\xA9\n", {{Finding::kUtf8Line, 2, 0}}, 2},
    {"UTF-8 beyond code page 1252", "\xD0\x96uk\n", {{Finding::kUtf8Line, 1, 0}}, 1},
    {"four-byte UTF-8", "\xF0\x9F\x94\x91key\n", {{Finding::kUtf8Line, 1, 0}}, 1},
    {"code page 1252 high byte is not UTF-8", "caf\xE9\n", {}, 1},
    {"overlong form is not UTF-8", "a\xC0\xAF\n", {}, 1},
    {"surrogate is not UTF-8", "a\xED\xA0\x80\n", {}, 1},
    {"sequence cut by the line end is not UTF-8", "caf\xC3\n\xA9\n", {}, 2},
    {"past U+10FFFF is not UTF-8", "\xF4\x90\x80\x80\n", {}, 1},
    {"NUL byte", std::string("ab\0cd\nzz\n", 9), {{Finding::kNulByte, 1, 0}}, 2},
    {"line of 255 bytes", Bytes(255, 'k') + "\n", {}, 1},
    {"NUL bytes in the places of UTF-16 are no UTF-16 without its line ends",
     std::string("a\0\nb\0\n", 6), {{Finding::kNulByte, 1, 0}, {Finding::kNulByte, 2, 0}}, 2},
    {"too few characters for a pattern of UTF-16", std::string("x\0\n\0\n", 5),
     {{Finding::kNulByte, 1, 0}, {Finding::kNulByte, 2, 0}}, 2},
    {"code page 1252 text that starts with the letters of a UTF-16 mark",
     "\xFF\xFEwinter\nsummer\n", {}, 2},
    // UTF-16: one warning, and the lines of its text.
    {"UTF-16 LE with a mark", Utf16Bytes(u"winter\r\nsummer\r\n", ByteOrder::kLittle, true),
     {{Finding::kUtf16, 0, 0}}, 2},
    {"UTF-16 BE with a mark", Utf16Bytes(u"winter\r\nsummer\r\n", ByteOrder::kBig, true),
     {{Finding::kUtf16, 0, 0}}, 2},
    {"UTF-16 LE without a mark", Utf16Bytes(u"a\nb\nc", ByteOrder::kLittle, false),
     {{Finding::kUtf16, 0, 0}}, 3},
    {"UTF-16 BE without a mark", Utf16Bytes(u"a\nb\nc", ByteOrder::kBig, false),
     {{Finding::kUtf16, 0, 0}}, 3},
    {"UTF-16 with duplicates and blanks: still the one warning",
     Utf16Bytes(u" a\n a\n\n", ByteOrder::kLittle, true), {{Finding::kUtf16, 0, 0}}, 3},
    {"UTF-16 of an odd number of bytes", Utf16Bytes(u"ab\ncd", ByteOrder::kLittle, true) + "e",
     {{Finding::kUtf16, 0, 0}}, 2},
    {"UTF-16 mark alone", Utf16Bytes(u"", ByteOrder::kLittle, true), {{Finding::kUtf16, 0, 0}}, 0},
    {"line of 256 bytes", Bytes(256, 'k') + "\n", {{Finding::kLineOf256, 1, 256}}, 1},
    {"line of 257 bytes", "a\n" + Bytes(257, 'k'), {{Finding::kLineOver256, 2, 257}}, 2},
};

// Orders by kind, then line, then other, which gives std::sort the strict order it needs. Two
// findings that tie here are equal under operator== too, so two sorted lists of the same findings
// match place by place.
bool operator<(const Expected &a, const Expected &b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.line != b.line ? a.line < b.line : a.other < b.other;
}

// The findings in a fixed order: whole-list findings are added after the scan.
std::vector<Expected> Found(const ListReport &report) {
  std::vector<Expected> found;
  // Line and other are kept beside the kind, so a duplicate reported against the wrong earlier
  // line fails the comparison.
  for (const FindingAt &at : report.findings) found.push_back({at.kind, at.line, at.other});
  std::sort(found.begin(), found.end());
  return found;
}

// Takes its argument by value, so the constant row it is called with stays as written and the copy
// is what gets sorted.
std::vector<Expected> Sorted(std::vector<Expected> findings) {
  std::sort(findings.begin(), findings.end());
  return findings;
}

std::string Describe(const std::vector<Expected> &findings) {
  std::string text;
  for (const Expected &at : findings) {
    text += "{kind " + std::to_string(static_cast<int>(at.kind)) + ", line " +
            std::to_string(at.line) + ", other " + std::to_string(at.other) + "} ";
  }
  return text.empty() ? "none" : text;
}

// Lets two vectors of findings be compared with ==, which also requires equal lengths: one finding
// too many fails as surely as a wrong one.
bool operator==(const Expected &a, const Expected &b) {
  return a.kind == b.kind && a.line == b.line && a.other == b.other;
}

// Checks four things for a row: the findings, the line count, the byte count and the exit status.
// These are non-fatal checks, so one bad row does not hide those after it.
TEST(ListCheck, EachListGetsItsFindings) {
  for (const CheckCase &row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryList list(row.list);
    const ListReport report = CheckList(list);
    const std::vector<Expected> found = Found(report);
    const std::vector<Expected> expected = Sorted(row.findings);
    // The comparison is made inside EXPECT_TRUE, with the text supplied by Describe, because
    // Expected has no printer that would make EXPECT_EQ readable.
    EXPECT_TRUE(found == expected)
        << "CheckList findings, got " << Describe(found) << ", expected " << Describe(expected);
    EXPECT_EQ(report.totals.lines, row.lines) << "lines";
    // Bytes are those of the list as stored, with marks, line ends and both bytes of a UTF-16
    // character counted. A UTF-16 mark alone is therefore 2 bytes and 0 lines.
    EXPECT_EQ(report.totals.bytes, row.list.size()) << "bytes";
    // One finding of whatever kind in the table is enough for status 1. Status 2 belongs to failed
    // reads and has its own test below.
    EXPECT_EQ(ExitStatus(report), row.findings.empty() ? 0 : 1) << "exit status";
  }
}

// A CR at the end of one read and its LF at the start of the next are still one CR LF.
TEST(ListCheck, FindingsDoNotDependOnHowTheListIsRead) {
  for (const CheckCase &row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryList whole(row.list);
    // The result of the whole read is the standard here, not the row's own findings. A row that is
    // wrong in both ways of reading fails in the test above and not in this one.
    const ListReport expected = CheckList(whole);
    // The sizes put the cuts in different places. In "winter\r\nsummer\r\n" the first CR is the
    // seventh byte, so pieces of 7 part it from its LF. Pieces of 1 and 2 cut the three-byte mark,
    // and pieces of 3 cut through the two-byte units of UTF-16.
    for (size_t chunk : {1, 2, 3, 7}) {
      MemoryList pieces(row.list);
      const ListReport report = CheckList(pieces, chunk);
      EXPECT_TRUE(Found(report) == Found(expected))
          << "chunk " << chunk << ": got " << Describe(Found(report)) << ", expected "
          << Describe(Found(expected));
      EXPECT_EQ(report.totals.lines, expected.totals.lines) << "chunk " << chunk;
    }
  }
}

// The report keeps a limited number of findings of a kind but goes on counting them, so a list
// with thousands of bad lines gives a short report that still states the total.
TEST(ListCheck, ShowsTheFirstFewOfAKindThenCountsThem) {
  std::string list;
  // The number makes the words differ. Without it the lines would also be duplicates, and findings
  // of a second kind would upset the counts below.
  for (int i = 0; i < 8; ++i) list += "word" + std::to_string(i) + " \n";
  MemoryList source(list);
  const ListReport report = CheckList(source);
  EXPECT_EQ(report.findings.size(), kShownPerKind) << "findings kept";
  EXPECT_EQ(report.counts[static_cast<int>(Finding::kTrailingBlank)], 8u) << "trailing blanks";
  const std::vector<std::string> lines = FormatReport("allwords", report);
  // One note, the findings shown and one closing line. With 8 trailing blanks, the lines checked
  // below show 5 of them, at indexes 1 to 5, and index 6 counts the other 3. The assertion is
  // fatal because those indexes would be out of range in a shorter report.
  ASSERT_EQ(lines.size(), 1 + kShownPerKind + 1) << "report lines";
  EXPECT_EQ(lines[1], "allwords:1: warning: trailing blank or tab: it is part of the word");
  EXPECT_EQ(lines[5], "allwords:5: warning: trailing blank or tab: it is part of the word");
  EXPECT_EQ(lines[6], "allwords: warning: 3 more lines with a trailing blank or tab (8 in all)");
}

// The count agrees with its noun: one more is "1 more line", never "1 more lines".
TEST(ListCheck, OneMoreOfAKindIsOneLine) {
  std::string list;
  // Six is one more than the number shown, the smallest list that gets a closing line and the one
  // case where its noun is singular.
  for (int i = 0; i < 6; ++i) list += "word" + std::to_string(i) + " \n";
  MemoryList source(list);
  const std::vector<std::string> lines = FormatReport("allwords", CheckList(source));
  EXPECT_EQ(lines.back(), "allwords: warning: 1 more line with a trailing blank or tab (6 in all)");
}

// update-list's form: the note, then one line for each kind of finding, the first of its kind
// with how many more there are.
TEST(ListCheck, TheSummaryHasOneLineForEachKind) {
  MemoryList source("a\r\nb\r\na\r\nb\r\na\r\nc \r\n");
  const std::vector<std::string> expected = {
      "allwords: note: 6 lines, 19 bytes, CR LF line ends",
      "allwords: warning: CR LF line ends: the module ends a line at each CR and at each LF, so "
      "each CR LF holds an empty line and the empty password is refused",
      "allwords:6: warning: trailing blank or tab: it is part of the word",
      "allwords:3: warning: duplicate of line 1 (and 2 more duplicate lines: lexsieve lint "
      "allwords lists them)",
  };
  EXPECT_EQ(FormatSummary("allwords", CheckList(source)), expected);
  MemoryList two("a\na\nb\nb\n");
  EXPECT_EQ(FormatSummary("allwords", CheckList(two)).back(),
            "allwords:2: warning: duplicate of line 1 (and 1 more duplicate line: lexsieve "
            "lint allwords lists them)");
}

TEST(ListCheck, ReportReadsAsAGrepFriendlyList) {
  MemoryList source("\xEF\xBB\xBFwinter\r\nsummer\r\nwinter\r\ncaf\xC3\xA9\r\n");
  const std::vector<std::string> expected = {
      "allwords: note: 4 lines, 34 bytes, CR LF line ends",
      "allwords: warning: CR LF line ends: the module ends a line at each CR and at each LF, so "
      "each CR LF holds an empty line and the empty password is refused",
      "allwords:1: warning: UTF-8 byte-order mark: its 3 bytes are part of the first line for "
      "the filter, so that line never matches as written",
      "allwords:3: warning: duplicate of line 1",
      "allwords:4: warning: looks like UTF-8: passwords are compared in the ANSI code page, where "
      "these bytes are other characters, so it never matches the password its author meant",
  };
  const std::vector<std::string> lines = FormatReport("allwords", CheckList(source));
  EXPECT_EQ(lines, expected);
}

// A count of one takes the singular: "1 line", "1 byte".
TEST(ListCheck, TheNoteCountsInWords) {
  struct CountCase {
    const char *list;
    const char *note;
  };
  // The break is counted in the bytes: "a" is 1 byte and "a\n" is 2. A list without any break has
  // no kind of line end to name, hence "no line end".
  const CountCase rows[] = {
      {"a", "allwords: note: 1 line, 1 byte, no line end"},
      {"a\n", "allwords: note: 1 line, 2 bytes, LF line ends"},
      {"ab\ncd\n", "allwords: note: 2 lines, 6 bytes, LF line ends"},
  };
  for (const CountCase &row : rows) {
    SCOPED_TRACE(row.list);
    MemoryList list(row.list);
    const std::vector<std::string> lines = FormatReport("allwords", CheckList(list));
    // Fatal, because the next check reads the first line, which an empty report would not have.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], row.note);
  }
}

// One warning that names the fix, after the note on the text's own lines.
TEST(ListCheck, AUtf16ListIsOneWarningThatNamesTheFix) {
  // The tail that both warnings share. What comes before it differs: the byte order, how the
  // encoding was recognised, and whether a byte is left over.
  const std::string fix = ": the module compares the password's ANSI bytes with the list's, and a "
                          "password ends at its first zero byte, so no line of it matches; write "
                          "a code page 1252 copy with lexsieve lint --fix OUT allwords and put "
                          "that in place";
  // The byte counts cover the stored form. The first text has 10 characters, so 20 bytes and 2 for
  // the mark make 22. The second has 7 characters, so 14 bytes and the odd one make 15, and that
  // odd byte adds no line.
  const ReportCase rows[] = {
      {"LE with a mark", Utf16Bytes(u"one\r\ntwo\r\n", ByteOrder::kLittle, true),
       {"allwords: note: 2 lines, 22 bytes, CR LF line ends",
        "allwords: warning: UTF-16 LE text" + fix}},
      {"BE without a mark, odd size", Utf16Bytes(u"one\ntwo", ByteOrder::kBig, false) + "x",
       {"allwords: note: 2 lines, 15 bytes, LF line ends",
        "allwords: warning: UTF-16 BE text (told by its zero bytes: it has no byte-order mark), "
        "with an odd number of bytes" + fix}},
  };
  for (const ReportCase &row : rows) {
    SCOPED_TRACE(row.name);
    MemoryList list(row.list);
    const ListReport report = CheckList(list);
    EXPECT_EQ(FormatReport("allwords", report), row.report);
    // The note is not counted as a warning, so a report of two lines has a count of 1.
    EXPECT_EQ(WarningCount(report), 1u);
    EXPECT_EQ(ExitStatus(report), 1);
  }
}

// A size to be reported for a list whose real content is a few bytes. That way limits of several
// GiB can be tested without a file that large.
struct SizeCase {
  const char *name;
  uint64_t size;
  // Compared in the order of the report, without the sorting used for the larger table, so a row
  // with more than one kind would have to list them in that order.
  std::vector<Finding> findings;
  const char *text;  // expected in the report, or null
};

TEST(ListCheck, SizesTheModuleCannotUseWhole) {
  // The 64-bit type is needed for the products below: 4 * gib is 2 to the power of 32, which a
  // 32-bit integer cannot hold.
  const uint64_t gib = uint64_t(1) << 30;
  // Both limits belong to the range above them: exactly 1 GiB already gets the mapping warning,
  // and exactly 4 GiB gets the other one in its place, not in addition. The size the module sees
  // is what remains past 4 GiB: for 5 GiB, 5,368,709,120 less 4,294,967,296 is 1,073,741,824.
  const SizeCase cases[] = {
      {"just under 1 GiB", gib - 1, {}, nullptr},
      {"1 GiB", gib, {Finding::kLargeForMapping}, "1,073,741,824 bytes: a 32-bit process may not"},
      {"4 GiB less one byte", 4 * gib - 1, {Finding::kLargeForMapping}, nullptr},
      {"4 GiB: the low 32 bits are 0", 4 * gib, {Finding::kFrom4GiB},
       "4,294,967,296 bytes, 4 GiB or more: the module reads only the low 32 bits of the size, "
       "which are 0: it writes event 2 (\"Dictionary file is empty\")"},
      {"5 GiB", 5 * gib, {Finding::kFrom4GiB},
       "5,368,709,120 bytes, 4 GiB or more: the module reads only the low 32 bits of the size "
       "(1,073,741,824 bytes)"},
  };
  for (const SizeCase &row : cases) {
    SCOPED_TRACE(row.name);
    // The size as the file system reports it; the bytes themselves are a clean list.
    MemoryList source("word\n", row.size);
    const ListReport report = CheckList(source);
    std::vector<Finding> kinds;
    for (const FindingAt &at : report.findings) kinds.push_back(at.kind);
    EXPECT_EQ(kinds, row.findings);
    // Null means that the kinds alone are checked for this row. It must be skipped here, as find
    // cannot take a null pointer.
    if (row.text == nullptr) continue;
    const std::vector<std::string> lines = FormatReport("allwords", report);
    // A search for part of a line, because the expected text leaves out the file name in front
    // and, in some rows, the words that follow.
    const bool shown = std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
      return line.find(row.text) != std::string::npos;
    });
    EXPECT_TRUE(shown) << "report lacks: " << row.text;
  }
}

// Three ways to fail: at the first byte, part of the way through, and when asked for the size.
// Each must give 2, so that a list which could not be read through is not mistaken for one with
// findings or without.
TEST(ListCheck, AFailedReadIsExitStatusTwo) {
  MemoryList at_start("word\n");
  at_start.FailReadsFrom(0);
  EXPECT_EQ(ExitStatus(CheckList(at_start)), 2) << "read fails at once";
  // The duplicate check rereads line 1 after the scan has read past it.
  MemoryList later("word\nword\n" + Bytes(70000, 'x'));
  later.FailReadsFrom(65536);
  EXPECT_EQ(ExitStatus(CheckList(later)), 2) << "read fails in the middle";
  MemoryList pipe("word\n");
  pipe.FailSize();
  EXPECT_EQ(ExitStatus(CheckList(pipe)), 2) << "a list with no size, such as a pipe";
}

// The table holds the lines it was sized for and no more: past them a line is not remembered, and
// the report says from where, but lines remembered before are still found again.
TEST(ListCheck, RemembersNoMoreLinesThanItsTableWasSizedFor) {
  MemoryList source("a\nb\nc\nd\ne\na\ne\n");
  DuplicateIndex index(source, false, 4);
  // Asks the index about a line as the scan delivers it and notes the answer, so earlier has one
  // entry for each line in list order. It holds the index by reference, so the index has to
  // outlive it.
  struct Seen : LineVisitor {
    explicit Seen(DuplicateIndex &index) : index_(index) {}
    void Visit(const LineInfo &line) override { earlier.push_back(index_.EarlierLine(line)); }
    DuplicateIndex &index_;
    std::vector<uint64_t> earlier;
  } seen(index);
  ScanLines(source, seen);
  // 0 stands for no earlier line known, which cannot be confused with a real answer because lines
  // are numbered from 1.
  EXPECT_EQ(seen.earlier, (std::vector<uint64_t>{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(index.capacity(), 4u);
  EXPECT_EQ(index.full_from(), 5u) << "the first line not remembered";
}

}  // namespace
