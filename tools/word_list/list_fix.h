// --fix: a normalised copy of a word list. LF line ends, no byte-order mark, each line once, and
// lines that are UTF-8 converted to code page 1252 where every character has a form there. A
// UTF-16 list is read as the UTF-8 text it stands for, which these rules then convert.
// Nothing else changes: blanks, empty lines, NUL bytes and long lines stay as they are.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/word_list/utf16_text.h"
#include "tools/word_list/word_list.h"

struct Unconvertible {
  uint64_t line;
  uint32_t code_point;  // the first character that has no form in code page 1252
};

struct FixReport {
  uint64_t lines_written;
  uint64_t bytes_written;
  uint64_t duplicates_dropped;
  uint64_t lines_converted;
  uint64_t ends_changed;  // CR LF and CR ends written as LF
  bool byte_order_mark_dropped;
  std::vector<Unconvertible> unconvertible;  // the first few
  uint64_t unconvertible_count;
  uint64_t duplicates_unchecked_from;
  uint64_t distinct_lines_remembered;
  Utf16Text utf16;    // order kNone unless the list was UTF-16
  Utf16Flaws flaws;   // then: what its decoding met
  bool out_of_memory;  // a UTF-16 list's text did not fit in memory: nothing written
  bool read_failed;
  bool write_failed;
};

// Lines are compared as they are written, so a UTF-8 line and the same word already in code
// page 1252 count as one.
FixReport FixList(ListSource &source, ListSink &sink, size_t chunk = 64 * 1024);

// The outcome as printed: the lines kept unconverted, then what was written to out. The
// caller reports a failed read or write itself.
std::vector<std::string> FormatFixReport(const std::string &name, const std::string &out,
                                         const FixReport &report);
