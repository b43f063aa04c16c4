// What the filter will make of a word list: the findings of lexsieve lint, as data and as the
// lines the program prints.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/word_list/utf16_text.h"
#include "tools/word_list/word_list.h"

enum class Finding {
  kEmptyList,       // 0 bytes: event 2, every password accepted
  kCrLfEnds,        // each CR LF holds an empty line: the empty password is refused
  kMixedEnds,       // more than one kind of line end
  kByteOrderMark,   // the first line starts with EF BB BF
  kLeadingBlank,
  kTrailingBlank,
  kEmptyLine,       // refuses the empty password
  kDuplicate,
  kUtf8Line,        // compared in the ANSI code page, never as its author meant
  kNulByte,         // never matched: a password ends at its first zero byte
  kLineOf256,       // matched by every password whose ANSI form starts with it
  kLineOver256,     // never matched
  kLargeForMapping, // a 32-bit process may fail to map it whole
  kFrom4GiB,        // 4 GiB or more: only the low 32 bits of the size are read
  kUtf16,           // UTF-16 text: no line matches; the only finding about its lines
  kCount
};

struct FindingAt {
  Finding kind;
  uint64_t line;   // 0 for a finding about the whole list
  uint64_t other;  // the first occurrence of a duplicate; the length of a long line
};

struct ListReport {
  ScanTotals totals;
  uint64_t size;  // as the file system reports it
  std::vector<FindingAt> findings;  // the first kShownPerKind of each kind, in line order
  uint64_t counts[static_cast<int>(Finding::kCount)];
  uint64_t duplicates_unchecked_from;  // 0, or the line from which duplicates were not looked for
  uint64_t distinct_lines_remembered;  // then: how many distinct lines were
  Utf16Text utf16;  // order kNone unless the list is UTF-16: then totals count its text's lines
  bool read_failed;
};

const size_t kShownPerKind = 5;

// Sizes from which a 32-bit process may not map a list whole, and past which only the low 32
// bits of the size count.
const uint64_t kLargeForMapping = uint64_t(1) << 30;
const uint64_t kFourGiB = uint64_t(1) << 32;

ListReport CheckList(ListSource &source, size_t chunk = 64 * 1024);

// The findings about the list's size alone.
void CheckSize(uint64_t size, ListReport *report);

// The report as printed: "NAME:LINE: warning: ..." and "NAME: note: ...", one finding a line.
std::vector<std::string> FormatReport(const std::string &name, const ListReport &report);

// The same in one line for each kind of finding: the note, then the first finding of each kind,
// with how many more of its kind there are.
std::vector<std::string> FormatSummary(const std::string &name, const ListReport &report);

// 0 clean, 1 with warnings, 2 when the list could not be read.
int ExitStatus(const ListReport &report);

// The number of warnings in the report: every finding counts, notes do not.
uint64_t WarningCount(const ListReport &report);

// The list's line ends as the report's first line gives them: "LF line ends", "CR LF line ends",
// "CR line ends", "no line end", or "mixed line ends (N LF, N CR LF, N CR)".
std::string LineEndsText(const ScanTotals &totals);

// Counts a finding, and keeps it when fewer of its kind are kept yet.
void AddFinding(ListReport *report, Finding kind, uint64_t line, uint64_t other = 0);
