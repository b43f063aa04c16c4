// --fix on small lists: what the copy holds, and what is reported about it.
#include <gtest/gtest.h>

#include <string>

#include "tools/word_list/list_check.h"
#include "tools/word_list/list_fix.h"
#include "tools/word_list/tests/memory_list.h"

namespace {

// One list, the exact copy expected from it and the counts the report must give. A row has at most
// one line that could not be converted, which the test relies on when it checks the count and the
// first entry.
struct FixCase {
  const char *name;
  std::string list;
  std::string copy;
  uint64_t dropped;
  // Counts lines that were converted and also kept. Where "caf\xE9" is followed by the same word
  // in UTF-8, the second line is dropped as a duplicate, so the row expects 1 dropped and 0
  // converted.
  uint64_t converted;
  // The number of the line in the list as given, not in the copy.
  uint64_t unconvertible_line;  // 0 for none
};

// A line is decoded again for as long as the result is UTF-8 that fits code page 1252, and counts
// as converted once. C3 83 C2 A9 gives the bytes C3 A9, and these give E9. C3 90 E2 80 93 gives D0
// 96, which is U+0416 and has no form there, so the line stays at that step and is both converted
// and reported. The literal before "b\n" is split because b is a hex digit and would be read as
// part of the escape.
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
    // Text encoded as UTF-8 more than once comes back to its first form in one fix.
    {"UTF-8 of UTF-8", "caf\xC3\x83\xC2\xA9\n", "caf\xE9\n", 0, 1, 0},
    {"UTF-8 three times", "caf\xC3\x83\xC6\x92\xC3\x82\xC2\xA9\n", "caf\xE9\n", 0, 1, 0},
    {"UTF-8 twice, and once, of one word kept once", "caf\xC3\x83\xC2\xA9\ncaf\xC3\xA9\n",
     "caf\xE9\n", 1, 1, 0},
    {"UTF-8 twice of a character without a form, once undone", "a\n\xC3\x90\xE2\x80\x93\n",
     "a\n\xD0\x96\n", 0, 1, 2},
    {"a sequence cut short is no UTF-8", "caf\xC3\x83\xC2\n", "caf\xC3\x83\xC2\n", 0, 0, 0},
    // Every byte-order mark at the start goes, also one that a conversion uncovers there.
    {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFwinter\n", "winter\n", 0, 0, 0},
    {"byte-order mark in UTF-8", "\xC3\xAF\xC2\xBB\xC2\xBFwinter\n", "winter\n", 0, 1, 0},
    {"UTF-8 with a character without a form is kept whole, a byte-order mark in it too",
     "\xC3\xAF\xC2\xBB\xC2\xBF\xD0\x96\n", "\xC3\xAF\xC2\xBB\xC2\xBF\xD0\x96\n", 0, 0, 1},
    {"start of a byte-order mark is text", "\xEF\xBB\xBF\xEF\xBB\n", "\xEF\xBB\n", 0, 0, 0},
    {"byte-order mark after the first line is a character without a form",
     "a\n\xEF\xBB\xBF" "b\n", "a\n\xEF\xBB\xBF" "b\n", 0, 0, 2},
    {"blanks, NUL bytes and long lines left alone",
     std::string(" a\nb\t\nc\0d\n", 10) + std::string(300, 'k') + "\n",
     std::string(" a\nb\t\nc\0d\n", 10) + std::string(300, 'k') + "\n", 0, 0, 0},
    // A UTF-16 list is its text, converted by the same rules.
    {"UTF-16 LE with a mark, as Notepad writes it",
     Utf16Bytes(u"winter\r\ncaf\u00E9\r\n", ByteOrder::kLittle, true), "winter\ncaf\xE9\n", 0, 1,
     0},
    {"UTF-16 BE with a mark", Utf16Bytes(u"winter\r\ncaf\u00E9\r\n", ByteOrder::kBig, true),
     "winter\ncaf\xE9\n", 0, 1, 0},
    {"UTF-16 LE without a mark", Utf16Bytes(u"winter\nsummer\n", ByteOrder::kLittle, false),
     "winter\nsummer\n", 0, 0, 0},
    {"UTF-16 BE without a mark", Utf16Bytes(u"winter\nsummer\n", ByteOrder::kBig, false),
     "winter\nsummer\n", 0, 0, 0},
    {"UTF-16 duplicates dropped, the euro sign converted",
     Utf16Bytes(u"x\ny\u20AC\nx\n", ByteOrder::kLittle, true), "x\ny\x80\n", 1, 1, 0},
    {"UTF-16 character without a form kept in UTF-8",
     Utf16Bytes(u"a\r\n\u0416uk\r\n", ByteOrder::kLittle, true), "a\n\xD0\x96uk\n", 0, 0, 2},
    {"UTF-16 of an odd number of bytes, the last a zero",
     Utf16Bytes(u"ab\ncd\n", ByteOrder::kLittle, false) + std::string(1, '\0'), "ab\ncd\n", 0, 0,
     0},
    {"UTF-16 of an odd number of bytes, the last a letter",
     Utf16Bytes(u"ab\nc", ByteOrder::kLittle, true) + "d", "ab\ncd", 0, 0, 0},
    {"lines as long as the copy's buffer and longer",
     std::string(65536, 'k') + "\n" + std::string(70000, 'm') + "\nk\n",
     std::string(65536, 'k') + "\n" + std::string(70000, 'm') + "\nk\n", 0, 0, 0},
};

// Makes copies comparable and readable in a failure message: printable ASCII stays, other bytes
// become \x and two hex digits, so "caf\xE9\n" shows as caf\xE9\x0A.
std::string Visible(const std::string &bytes) {
  std::string text;
  // Unsigned on purpose. Where char is signed, E9 would be negative and would be formatted as
  // FFFFFFE9, cut to fit the buffer.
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

// Checks the copy byte for byte and then the report, so a right copy with wrong counts fails too.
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
    // The check of the count above does not stop the test, so the list may still be empty here.
    // The second condition keeps the index below from reading past it.
    if (row.unconvertible_line != 0 && !report.unconvertible.empty()) {
      EXPECT_EQ(report.unconvertible[0].line, row.unconvertible_line);
      // Just one row, the mark after the first line, expects U+FEFF. The others with such a line
      // all expect U+0416, so a row with some other character needs a change here.
      EXPECT_EQ(report.unconvertible[0].code_point,
                row.list.find("a\n\xEF\xBB\xBF") == 0 ? 0xFEFFu : 0x0416u);
    }
  }
}

// A line end, a byte-order mark or a character split between two reads is still read whole.
TEST(ListFix, TheCopyDoesNotDependOnHowTheListIsRead) {
  for (const FixCase &row : kCases) {
    SCOPED_TRACE(row.name);
    // Pieces of 1 and 2 cut a three-byte mark or euro sign, and odd sizes part the two bytes of a
    // UTF-16 character. Only the copy is compared, as the test above covers the report.
    for (size_t chunk : {1, 2, 3, 7}) {
      MemoryList list(row.list);
      MemoryCopy copy;
      FixList(list, copy, chunk);
      EXPECT_EQ(Visible(copy.bytes_), Visible(row.copy)) << "chunk " << chunk;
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
    // The first copy becomes the input of a second fix. Equal results show that marks, repeated
    // encodings and duplicates were dealt with in one go, with nothing left that the first pass
    // uncovered.
    MemoryList copy(once.bytes_);
    MemoryCopy twice;
    FixList(copy, twice);
    EXPECT_EQ(Visible(twice.bytes_), Visible(once.bytes_)) << "a second fix changed the copy";
    MemoryList checked(once.bytes_);
    const ListReport report = CheckList(checked);
    // Just the kinds that the fix removes. Others may remain in a copy, such as trailing blanks,
    // NUL bytes and lines kept in UTF-8, so asking for a clean report would be wrong.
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
      "allwords:5: warning: kept in UTF-8: U+0416 has no form in code page 1252",
      "allwords.new: note: wrote 4 lines, 16 bytes; duplicate lines dropped: 1, lines converted "
      "from UTF-8: 1, line ends made LF: 4, byte-order mark dropped",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ListFix, ReportsWhatAUtf16ListWasReadAs) {
  const ReportCase rows[] = {
      {"LE with a mark", Utf16Bytes(u"one\r\ntwo\r\n", ByteOrder::kLittle, true),
       {"allwords.new: note: wrote 2 lines, 8 bytes; duplicate lines dropped: 0, lines converted "
        "from UTF-8: 0, line ends made LF: 2, read as UTF-16 LE (byte-order mark dropped)"}},
      {"BE without a mark", Utf16Bytes(u"one\ntwo\n", ByteOrder::kBig, false),
       {"allwords.new: note: wrote 2 lines, 8 bytes; duplicate lines dropped: 0, lines converted "
        "from UTF-8: 0, line ends made LF: 0, read as UTF-16 BE"}},
      {"half a surrogate pair", Utf16Bytes(u"one\n\xD800two\n", ByteOrder::kLittle, true),
       {"allwords:2: warning: kept in UTF-8: U+FFFD has no form in code page 1252",
        "allwords:2: warning: half a UTF-16 surrogate pair, written as U+FFFD (1 in all)",
        "allwords.new: note: wrote 2 lines, 11 bytes; duplicate lines dropped: 0, lines "
        "converted from UTF-8: 0, line ends made LF: 0, read as UTF-16 LE (byte-order mark "
        "dropped)"}},
      {"odd byte count", Utf16Bytes(u"one\n", ByteOrder::kLittle, true) + "x",
       {"allwords: warning: an odd number of bytes: the last, half a character, was read as a "
        "character up to U+00FF",
        "allwords.new: note: wrote 2 lines, 5 bytes; duplicate lines dropped: 0, lines converted "
        "from UTF-8: 0, line ends made LF: 0, read as UTF-16 LE (byte-order mark dropped)"}},
  };
  for (const ReportCase &row : rows) {
    SCOPED_TRACE(row.name);
    MemoryList list(row.list);
    MemoryCopy copy;
    // Warnings carry the name of the list and the closing note that of the copy, so both names are
    // needed.
    EXPECT_EQ(FormatFixReport("allwords", "allwords.new", FixList(list, copy)), row.report);
  }
}

TEST(ListFix, AFailedWriteIsReported) {
  MemoryList list("one\ntwo\n");
  MemoryCopy copy;
  // Set before the call, so that the sink refuses from the first write on.
  copy.fail_ = true;
  const FixReport report = FixList(list, copy);
  // The failure comes back in the report, so a caller has to look at this field before it relies
  // on the copy.
  EXPECT_TRUE(report.write_failed) << "FixList on a sink that refuses writes";
}

}  // namespace
