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

#include <vector>

// Random access to the list's bytes: the scan reads it in order, the duplicate check rereads
// earlier lines to compare them byte for byte.
class ListSource {
 public:
  virtual ~ListSource() = default;
  // The list's size as the file system reports it; false when it has none (a pipe), as the
  // duplicate check needs a list it can reread.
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

struct LineInfo {
  uint64_t number;  // from 1
  uint64_t offset;  // of its first byte; the first line starts after a byte-order mark
  uint64_t length;  // bytes before its line end
  LineEnding ending;
  bool leading_blank;   // starts with a blank or a tab
  bool trailing_blank;  // ends with a blank or a tab
  bool has_nul;
  bool utf8;         // well-formed UTF-8 with at least one character beyond ASCII
  bool convertible;  // utf8, and each of its characters has a form in code page 1252
  uint32_t unconvertible;  // when utf8 and not convertible: the first character without one
  uint64_t raw_hash;     // of its bytes
  uint64_t output_hash;  // of its bytes once converted to code page 1252, when convertible
};

class LineVisitor {
 public:
  virtual ~LineVisitor() = default;
  virtual void Visit(const LineInfo &line) = 0;
};

const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

struct ScanTotals {
  uint64_t bytes;  // read, the byte-order mark included
  uint64_t lines;
  uint64_t ends[4];  // by LineEnding
  bool byte_order_mark;
  bool read_failed;
};

// Keeps the last two pieces read, so that rereading a line just scanned, or the first occurrence
// of a line met again soon after, costs no read of the file. A piece is as long as the read
// that missed asked for, and at least 4 KiB.
class CachedSource : public ListSource {
 public:
  explicit CachedSource(ListSource &source) : source_(source) {}
  bool Size(uint64_t *size) override { return source_.Size(size); }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override;

 private:
  struct Piece {
    uint64_t offset = 0;
    std::vector<unsigned char> bytes;
    uint64_t used = 0;  // when it was last used
  };
  ListSource &source_;
  Piece pieces_[2];
  uint64_t clock_ = 0;
};

// Reads the list from its start, chunk bytes at a time, and hands each line to the visitor as
// soon as its end is seen.
ScanTotals ScanLines(ListSource &source, LineVisitor &visitor, size_t chunk = 64 * 1024);

// The bytes of one line, read back from the source, in code page 1252 when convert is set (the
// line must then be convertible). Stops at the line's end.
class LineBytes {
 public:
  LineBytes(ListSource &source, uint64_t offset, bool convert);
  // The next byte, or false at the line's end or on a failed read.
  bool Next(unsigned char *byte);
  bool failed() const { return failed_; }

 private:
  bool NextRaw(unsigned char *byte);
  ListSource &source_;
  uint64_t offset_;
  bool convert_;
  bool failed_;
  bool ended_;
  size_t position_;
  size_t count_;
  size_t next_read_;  // short lines are the rule: the first read is small, later ones grow
  unsigned char buffer_[4096];
};

// Remembers distinct lines by hash and tells a repeated line, confirmed byte for byte against its
// first occurrence. Memory stays bounded: past kMaxDistinctLines distinct lines it remembers no
// more, and says so.
class DuplicateIndex {
 public:
  static const size_t kMaxDistinctLines = size_t(1) << 23;
  // In output form the lines are compared as --fix writes them, converted where convertible.
  DuplicateIndex(ListSource &source, bool output_form);
  // The number of an earlier line with the same bytes, or 0 for a line not seen before.
  uint64_t EarlierLine(const LineInfo &line);
  // The first line from which new lines were no longer remembered, or 0.
  uint64_t full_from() const { return full_from_; }
  bool read_failed() const { return read_failed_; }

 private:
  struct Entry {
    uint64_t hash;
    uint64_t offset;  // the top bit marks a line compared in converted form
    uint64_t number;  // 0 for an empty slot
  };
  bool Same(const Entry &entry, const LineInfo &line);
  void Grow();
  ListSource &source_;
  bool output_form_;
  std::vector<Entry> slots_;
  size_t used_;
  uint64_t full_from_;
  bool read_failed_;
};
