// A word list read as an editor shows it, line by line, with what the filter will make of each
// line. Platform-free: the list comes through ListSource, which the program backs with a file and
// the tests with bytes in memory.
//
// Line contract: LF, CR LF and a lone CR each end one line, as an editor counts them; the last
// line needs no break. The filter itself ends a line at every CR and every LF, so a CR LF holds
// one more, empty, line for it: the reports say so where it matters.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Random access to the list's bytes: the scan reads it in order, the duplicate check rereads
// earlier lines to compare them byte for byte.
class ListSource {
 public:
  virtual ~ListSource() = default;
  // The list's size, as the file system gave it when the list was opened; false when it has
  // none.
  virtual bool Size(uint64_t *size) = 0;
  // Reads up to length bytes at offset into bytes; returns the count, 0 at the end. False when
  // the read failed.
  virtual bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) = 0;
};

class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual bool Write(const unsigned char *bytes, size_t length) = 0;
};

enum class LineEnding { kNone, kLf, kCrLf, kCr };

// What --fix writes of a line that is UTF-8: its code page 1252 form, and again as long as that
// form is itself UTF-8 that converts (text encoded as UTF-8 twice, or more often, comes back to
// its first form in one fix). On the first line, a byte-order mark that a conversion brings to
// its start is dropped as the list's own are. What is written is then no longer convertible
// UTF-8, so a second fix finds nothing to change.
// Each conversion takes at least two bytes beyond ASCII for each one it gives: a line converted
// 64 times would be 2^64 bytes long.
const int kMaxLayers = 64;

struct LineInfo {
  uint64_t number;  // from 1
  uint64_t offset;  // of its first byte; the first line starts after the byte-order marks
  uint64_t length;  // bytes before its line end
  LineEnding ending;
  bool leading_blank;   // starts with a blank or a tab
  bool trailing_blank;  // ends with a blank or a tab
  bool has_nul;
  bool utf8;         // well-formed UTF-8 with at least one character beyond ASCII
  bool convertible;  // utf8, and each of its characters has a form in code page 1252
  int depth;         // the conversions --fix makes of it, 0 for none
  // When the form --fix writes is UTF-8 with a character that has no form in code page 1252:
  // the first such character; else 0.
  uint32_t unconvertible;
  uint64_t raw_hash;     // of its bytes
  uint64_t output_hash;  // of the bytes --fix writes
};

// The scan tells a visitor of each line twice: Ahead as soon as the line's end is seen, and
// Visit, in line order, kLinesAhead lines later (or at the end of the list), so that a visitor
// can have the memory it will need for a line fetched while the scan goes on.
class LineVisitor {
 public:
  static const int kLinesAhead = 16;
  virtual ~LineVisitor() = default;
  virtual void Ahead(const LineInfo &) {}
  virtual void Visit(const LineInfo &line) = 0;
};

const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

struct ScanTotals {
  uint64_t bytes;  // read, the byte-order marks included
  uint64_t lines;
  uint64_t ends[4];  // by LineEnding
  bool byte_order_mark;  // the list starts with one or more
  bool read_failed;
};

// Reads the list from its start, chunk bytes at a time, and hands each line to the visitor as
// soon as its end is seen.
ScanTotals ScanLines(ListSource &source, LineVisitor &visitor, size_t chunk = 64 * 1024);

// At least as many as the lines of the list (counted as ScanLines counts them), read in one
// quick pass, for sizing what is kept per line. Stops at a failed read, which the scan will meet.
uint64_t LineCountBound(ListSource &source, size_t chunk = 64 * 1024);
