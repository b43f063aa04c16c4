/*
 * Checks a word list and puts the results into words. CheckList judges the size, then looks for
 * UTF-16, which ends the check after a plain count of lines; other lists are scanned with a
 * Checker that files findings line by line. Findings and counts gather in one ListReport through
 * AddFinding. The formatting functions, WarningCount and ExitStatus only read that report, so they
 * come after CheckList. A failed read takes the place of the findings in both texts and in the
 * exit status.
 */
#include "tools/word_list/list_check.h"

#include <stdio.h>

#include "tools/common/counts.h"
#include "tools/word_list/cached_source.h"
#include "tools/word_list/duplicate_index.h"

namespace {

// Turns the facts the scan gathered about a line into findings. The report is borrowed and written
// to during the scan, so it must outlive the checker.
class Checker : public LineVisitor {
 public:
  // The false selects the lines' own bytes for comparison, so a UTF-8 line and the same word in
  // code page 1252 are not duplicates.
  Checker(ListSource &source, ListReport *report, uint64_t line_bound)
      : report_(report), duplicates_(source, false, line_bound) {}

  // The scan announces a line here some lines before it visits it, which gives the table slot time
  // to arrive before EarlierLine probes it.
  void Ahead(const LineInfo &line) override { duplicates_.Prefetch(line); }

  void Visit(const LineInfo &line) override {
    // Line numbers start at 1, so 0 can stand for no CR LF seen.
    if (line.ending == LineEnding::kCrLf && first_crlf_ == 0) first_crlf_ = line.number;
    if (line.leading_blank) AddFinding(report_, Finding::kLeadingBlank, line.number);
    // The findings are not exclusive: a line holding a single blank is filed as both leading and
    // trailing blank, but not as empty, since its length is 1.
    if (line.trailing_blank) AddFinding(report_, Finding::kTrailingBlank, line.number);
    if (line.length == 0) AddFinding(report_, Finding::kEmptyLine, line.number);
    const uint64_t earlier = duplicates_.EarlierLine(line);
    if (earlier != 0) AddFinding(report_, Finding::kDuplicate, line.number, earlier);
    if (line.utf8) AddFinding(report_, Finding::kUtf8Line, line.number);
    if (line.has_nul) AddFinding(report_, Finding::kNulByte, line.number);
    // Exactly 256 and more than 256 are separate kinds because their effects are opposite: the
    // first refuses passwords that begin with the line, the second never matches one.
    if (line.length == 256) AddFinding(report_, Finding::kLineOf256, line.number, line.length);
    if (line.length > 256) AddFinding(report_, Finding::kLineOver256, line.number, line.length);
  }

  uint64_t first_crlf() const { return first_crlf_; }
  const DuplicateIndex &duplicates() const { return duplicates_; }

 private:
  ListReport *report_;
  DuplicateIndex duplicates_;
  uint64_t first_crlf_ = 0;
};

// Counts a UTF-16 text's lines and line ends; what else the checker would find in them is not
// what the list holds for the module, which matches none of them.
class LineCounter : public LineVisitor {
 public:
  void Visit(const LineInfo &) override {}
};

// Holds the fixed texts only; kinds whose message needs a number or another part of the report are
// worded in FindingText, which falls back to this for the rest.
const char *KindText(Finding kind) {
  switch (kind) {
    case Finding::kLeadingBlank: return "leading blank or tab: it is part of the word";
    case Finding::kTrailingBlank: return "trailing blank or tab: it is part of the word";
    case Finding::kEmptyLine: return "empty line: the empty password is refused";
    case Finding::kUtf8Line:
      return "looks like UTF-8: passwords are compared in the ANSI code page, where these bytes "
             "are other characters, so it never matches the password its author meant";
    case Finding::kNulByte:
      return "NUL byte: a password ends at its first zero byte, so this line never matches";
    case Finding::kByteOrderMark:
      return "UTF-8 byte-order mark: its 3 bytes are part of the first line for the filter, so "
             "that line never matches as written";
    default: return "";
  }
}

// Used when further findings of a kind are summed up, so only kinds that can occur on many lines
// need a name; whole-list kinds are filed at most once.
const char *KindSingular(Finding kind) {
  switch (kind) {
    case Finding::kLeadingBlank: return "line with a leading blank or tab";
    case Finding::kTrailingBlank: return "line with a trailing blank or tab";
    case Finding::kEmptyLine: return "empty line";
    case Finding::kDuplicate: return "duplicate line";
    case Finding::kUtf8Line: return "line that looks like UTF-8";
    case Finding::kNulByte: return "line with a NUL byte";
    case Finding::kLineOf256: return "line of 256 bytes";
    case Finding::kLineOver256: return "line longer than 256 bytes";
    default: return "finding";
  }
}

const char *KindPlural(Finding kind) {
  switch (kind) {
    case Finding::kLeadingBlank: return "lines with a leading blank or tab";
    case Finding::kTrailingBlank: return "lines with a trailing blank or tab";
    case Finding::kEmptyLine: return "empty lines";
    case Finding::kDuplicate: return "duplicate lines";
    case Finding::kUtf8Line: return "lines that look like UTF-8";
    case Finding::kNulByte: return "lines with a NUL byte";
    case Finding::kLineOf256: return "lines of 256 bytes";
    case Finding::kLineOver256: return "lines longer than 256 bytes";
    default: return "findings";
  }
}

}  // namespace

// A last line without a line end adds to none of the three counts, so a one-line list may have no
// line end. With 5 LF and 2 CR LF the result is "mixed line ends (5 LF, 2 CR LF, 0 CR)".
std::string LineEndsText(const ScanTotals &totals) {
  const uint64_t lf = totals.ends[static_cast<int>(LineEnding::kLf)];
  const uint64_t crlf = totals.ends[static_cast<int>(LineEnding::kCrLf)];
  const uint64_t cr = totals.ends[static_cast<int>(LineEnding::kCr)];
  const int kinds = (lf > 0) + (crlf > 0) + (cr > 0);
  if (kinds == 0) return "no line end";
  if (kinds > 1) {
    return "mixed line ends (" + Grouped(lf) + " LF, " + Grouped(crlf) + " CR LF, " +
           Grouped(cr) + " CR)";
  }
  return lf > 0 ? "LF line ends" : crlf > 0 ? "CR LF line ends" : "CR line ends";
}

namespace {

std::string FindingText(const std::string &name, const ListReport &report, const FindingAt &at) {
  const std::string where =
      at.line == 0 ? name + ": " : name + ":" + std::to_string(at.line) + ": ";
  // The size modulo 4 GiB: a list of 4 GiB and 100 bytes gives 100, and one of exactly 8 GiB gives
  // 0, which has its own message below.
  const unsigned long long low = report.size & 0xFFFFFFFFull;
  switch (at.kind) {
    case Finding::kEmptyList:
      return where + "warning: the list is empty: the module writes event 2 (\"Dictionary file "
                     "is empty\") and accepts every password";
    case Finding::kCrLfEnds:
      return where + "warning: CR LF line ends: the module ends a line at each CR and at each LF, "
                     "so each CR LF holds an empty line and the empty password is refused";
    case Finding::kMixedEnds:
      return where + "warning: " + LineEndsText(report.totals);
    case Finding::kDuplicate:
      return where + "warning: duplicate of line " + std::to_string(at.other);
    case Finding::kLineOf256:
      return where + "warning: line of 256 bytes: the module compares at most the first 256 "
                     "bytes of a password, so this line refuses every password whose ANSI form "
                     "begins with it";
    case Finding::kLineOver256:
      return where + "warning: line of " + Grouped(at.other) + " bytes: the module compares at "
                     "most the first 256 bytes of a password, so this line never matches";
    case Finding::kLargeForMapping:
      return where + "warning: " + Grouped(report.size) + " bytes: a 32-bit process may not "
                     "find that much address space in one piece; when the list cannot be mapped "
                     "the module writes event 4 (\"Cannot map dictionary file\") and accepts "
                     "every password";
    case Finding::kFrom4GiB:
      if (low == 0) {
        return where + "warning: " + Grouped(report.size) + " bytes, 4 GiB or more: the module "
                       "reads only the low 32 bits of the size, which are 0: it writes event 2 "
                       "(\"Dictionary file is empty\") and accepts every password";
      }
      return where + "warning: " + Grouped(report.size) + " bytes, 4 GiB or more: the module "
                     "reads only the low 32 bits of the size (" + Grouped(low) + " bytes); a "
                     "32-bit module cannot map the whole file: it writes event 4 (\"Cannot map "
                     "dictionary file\") and accepts every password; a 64-bit one searches only "
                     "the first " + Grouped(low) + " bytes";
    case Finding::kUtf16:
      return where + "warning: " + Utf16Name(report.utf16.order) + " text" +
             (report.utf16.byte_order_mark ? "" : " (told by its zero bytes: it has no byte-order "
                                                  "mark)") +
             (report.utf16.odd_size ? ", with an odd number of bytes" : "") +
             ": the module compares the password's ANSI bytes with the list's, and a password "
             "ends at its first zero byte, so no line of it matches; write a code page 1252 "
             "copy with lexsieve lint --fix OUT " + name + " and put that in place";
    default:
      return where + "warning: " + KindText(at.kind);
  }
}

}  // namespace

// The count goes on rising after the stored findings reach kShownPerKind, so memory stays bounded
// on a list full of faults while the totals remain exact.
void AddFinding(ListReport *report, Finding kind, uint64_t line, uint64_t other) {
  uint64_t &count = report->counts[static_cast<int>(kind)];
  if (count++ < kShownPerKind) report->findings.push_back({kind, line, other});
}

// The two size warnings exclude each other, so a list of 4 GiB or more gets only the graver one.
void CheckSize(uint64_t size, ListReport *report) {
  if (size == 0) AddFinding(report, Finding::kEmptyList, 0);
  if (size >= kFourGiB) {
    AddFinding(report, Finding::kFrom4GiB, 0);
  } else if (size >= kLargeForMapping) {
    AddFinding(report, Finding::kLargeForMapping, 0);
  }
}

ListReport CheckList(ListSource &list, size_t chunk) {
  // The duplicate index rereads lines to confirm a match, so it shares this cache with the scan.
  CachedSource source(list);
  ListReport report = {};
  if (!source.Size(&report.size)) {
    report.read_failed = true;
    return report;
  }
  CheckSize(report.size, &report);
  // This has to come before the line checks: in UTF-16 the zero bytes of plain letters would be
  // filed as NUL bytes on nearly every line.
  report.utf16 = DetectUtf16(source);
  if (report.utf16.order != Utf16Order::kNone) {
    AddFinding(&report, Finding::kUtf16, 0);
    Utf16AsUtf8 text(source, report.utf16);
    LineCounter counter;
    report.totals = ScanLines(text, counter, chunk);
    // The scan saw the converted text, whose length differs from the list's, so the real size is
    // put back for the report.
    report.totals.bytes = report.size;
    report.totals.byte_order_mark = false;
    report.read_failed = report.totals.read_failed;
    return report;
  }
  // Finding the bound takes a full pass over the list before the scan, because the duplicate table
  // is sized once and cannot grow.
  Checker checker(source, &report, LineCountBound(source, chunk));
  report.totals = ScanLines(source, checker, chunk);
  // ScanLines skips the mark before the first line begins, so the checker never sees it and the
  // finding is filed here.
  if (report.totals.byte_order_mark) AddFinding(&report, Finding::kByteOrderMark, 1);
  const uint64_t *ends = report.totals.ends;
  const int kinds = (ends[static_cast<int>(LineEnding::kLf)] > 0) +
                    (ends[static_cast<int>(LineEnding::kCrLf)] > 0) +
                    (ends[static_cast<int>(LineEnding::kCr)] > 0);
  // A list with both LF and CR LF gets this warning and the mixed one.
  if (checker.first_crlf() != 0) AddFinding(&report, Finding::kCrLfEnds, 0);
  if (kinds > 1) AddFinding(&report, Finding::kMixedEnds, 0);
  report.duplicates_unchecked_from = checker.duplicates().full_from();
  report.distinct_lines_remembered = checker.duplicates().capacity();
  // When a comparison cannot read its bytes the index treats the lines as different, so this flag
  // is the only sign that duplicates may have been missed.
  report.read_failed = report.totals.read_failed || checker.duplicates().read_failed();
  return report;
}

std::vector<std::string> FormatReport(const std::string &name, const ListReport &report) {
  std::vector<std::string> lines;
  // Findings from a partial scan would mislead, so the error stands alone.
  if (report.read_failed) {
    lines.push_back(name + ": error: cannot read the list");
    return lines;
  }
  lines.push_back(name + ": note: " + Counted(report.totals.lines, "line", "lines") + ", " +
                  Counted(report.totals.bytes, "byte", "bytes") + ", " +
                  LineEndsText(report.totals));
  // Whole-list findings first, then the lines in the order of their kinds.
  for (const FindingAt &at : report.findings) {
    if (at.line == 0) lines.push_back(FindingText(name, report, at));
  }
  // Within a kind the findings are already in line order, since the scan visits lines in order and
  // AddFinding appends.
  for (int kind = 0; kind < static_cast<int>(Finding::kCount); ++kind) {
    for (const FindingAt &at : report.findings) {
      if (at.line != 0 && static_cast<int>(at.kind) == kind) {
        lines.push_back(FindingText(name, report, at));
      }
    }
    const uint64_t count = report.counts[kind];
    // If the limit were 10 and the count 25, this would report 15 more and 25 in all.
    if (count > kShownPerKind) {
      const Finding of = static_cast<Finding>(kind);
      lines.push_back(name + ": warning: " +
                      Counted(count - kShownPerKind, (std::string("more ") + KindSingular(of)).c_str(),
                              (std::string("more ") + KindPlural(of)).c_str()) +
                      " (" + Grouped(count) + " in all)");
    }
  }
  // This is a note and not a finding: it adds to no count, so it leaves the exit status alone.
  if (report.duplicates_unchecked_from != 0) {
    lines.push_back(name + ": note: duplicates were looked for among the first " +
                    Grouped(report.distinct_lines_remembered) + " distinct lines only: lines "
                    "first seen from line " + std::to_string(report.duplicates_unchecked_from) +
                    " on are not remembered");
  }
  return lines;
}

std::vector<std::string> FormatSummary(const std::string &name, const ListReport &report) {
  // The summary keeps just the first line of the full report, so FormatReport must go on putting
  // its note there.
  std::vector<std::string> lines = FormatReport(name, report);
  if (report.read_failed) return lines;
  lines.resize(1);  // the note
  for (const FindingAt &at : report.findings) {
    if (at.line == 0) lines.push_back(FindingText(name, report, at));
  }
  for (int kind = 0; kind < static_cast<int>(Finding::kCount); ++kind) {
    for (const FindingAt &at : report.findings) {
      if (at.line == 0 || static_cast<int>(at.kind) != kind) continue;
      // A stored finding of this kind exists, so its count is at least 1 and the subtraction
      // cannot wrap. With 25 empty lines the first is shown, followed by "and 24 more".
      const uint64_t others = report.counts[kind] - 1;
      const Finding of = static_cast<Finding>(kind);
      lines.push_back(FindingText(name, report, at) +
                      (others == 0 ? ""
                                   : " (and " + Counted(others, (std::string("more ") +
                                                                 KindSingular(of)).c_str(),
                                                        (std::string("more ") +
                                                         KindPlural(of)).c_str()) +
                                         ": lexsieve lint " + name + " lists them)"));
      break;
    }
  }
  return lines;
}

// Counts findings, not lines, and includes those past the shown limit: one line of 300 bytes with
// a leading blank adds 2.
uint64_t WarningCount(const ListReport &report) {
  uint64_t count = 0;
  for (uint64_t of_kind : report.counts) count += of_kind;
  return count;
}

// A failed read is tested first, so it gives 2 even when findings were filed before it; otherwise
// 1 means at least one finding and 0 none.
int ExitStatus(const ListReport &report) {
  if (report.read_failed) return 2;
  for (uint64_t count : report.counts) {
    if (count > 0) return 1;
  }
  return 0;
}
