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

// Keeps the last two pieces read, so that rereading a line just scanned, or the first occurrence
// of a line met again soon after, costs no read of the file. A piece is as long as the read
// that missed asked for, and at least 256 bytes.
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

// At least as many as the lines of the list (counted as ScanLines counts them), read in one
// quick pass, for sizing what is kept per line. Stops at a failed read, which the scan will meet.
uint64_t LineCountBound(ListSource &source, size_t chunk = 64 * 1024);

// The bytes of one line, read back from the source, as --fix writes them after depth conversions
// (the line's depth, or 0 for its own bytes). Stops at the line's end.
class LineBytes {
 public:
  LineBytes(ListSource &source, uint64_t offset, int depth, bool first_line);
  // The next byte, or false at the line's end or on a failed read.
  bool Next(unsigned char *byte);
  bool failed() const { return failed_; }

 private:
  // What one conversion has decoded but not yet handed on: byte-order-mark bytes held back at
  // the start of the first line, then let through when they turn out to be something else.
  struct Layer {  // set up by the constructor, for the line's depth only
    bool started;
    int held;
    unsigned char queue[3];  // bytes to give before decoding more
    int queued;
    int next;
  };
  bool NextRaw(unsigned char *byte);
  bool Output(int layer, unsigned char *byte);
  bool Input(int layer, unsigned char *byte) {
    return layer == 0 ? NextRaw(byte) : Output(layer - 1, byte);
  }
  ListSource &source_;
  uint64_t offset_;
  int depth_;
  bool failed_;
  bool ended_;
  size_t position_;
  size_t count_;
  size_t next_read_;  // short lines are the rule: the first read is small, later ones grow
  Layer layers_[kMaxLayers];
  unsigned char buffer_[4096];
};

// Remembers distinct lines by hash and tells a repeated line, confirmed byte for byte against its
// first occurrence. The table is sized once, from a bound on the list's lines, and never grows:
// 16 bytes a slot, at most 2^24 slots (256 MiB), for at most kMaxDistinctLines lines. Past them
// it remembers no more, and says so.
class DuplicateIndex {
 public:
  static const size_t kMaxDistinctLines = size_t(3) << 22;
  static const size_t kMaxSlots = size_t(1) << 24;
  // In output form the lines are compared as --fix writes them. line_bound: at least the number
  // of lines the list holds (LineCountBound).
  DuplicateIndex(ListSource &source, bool output_form, uint64_t line_bound);
  ~DuplicateIndex();
  DuplicateIndex(const DuplicateIndex &) = delete;
  DuplicateIndex &operator=(const DuplicateIndex &) = delete;
  // Starts fetching the memory that EarlierLine(line) will look at.
  void Prefetch(const LineInfo &line) const;
  // The number of an earlier line with the same bytes, or 0 for a line not seen before.
  uint64_t EarlierLine(const LineInfo &line);
  // The first line from which new lines were no longer remembered, or 0.
  uint64_t full_from() const { return full_from_; }
  // The distinct lines it can remember: fewer than kMaxDistinctLines for a shorter list, or
  // where memory was short.
  uint64_t capacity() const { return capacity_; }
  bool read_failed() const { return read_failed_; }

 private:
  // A slot: the line's offset (48 bits) with the top 16 bits of its hash, and its number (48
  // bits, 0 for an empty slot) with its depth.
  struct Entry {
    uint64_t offset_tag;
    uint64_t number_depth;
  };
  bool Same(const Entry &entry, const LineInfo &line);
  ListSource &source_;
  bool output_form_;
  Entry *slots_;
  size_t mask_;
  size_t capacity_;  // the lines it may hold
  size_t used_;
  uint64_t full_from_;
  bool read_failed_;
};
