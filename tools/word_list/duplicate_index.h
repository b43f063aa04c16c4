#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tools/word_list/word_list.h"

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
