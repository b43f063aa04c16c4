// The parts of the line scan that each instruction set builds for itself: the exact test of one
// line, and the walk over the list in blocks of candidate line starts.
//
// A line starting at s holds the word w of L bytes exactly when s == 0 or list[s - 1] ends a
// line, list[s, s + L) == w, and s + L == size or list[s + L] ends a line. The word holds no CR
// or LF (the caller refuses such a word), so byte equality also proves that no line end lies
// inside. A wide scan flags, for a block of starts at once, those that pass a cheap test which
// every matching start passes too; each flagged start is then confirmed here, byte for byte.
//
// Everything in this file has internal linkage on purpose: line_scan_sse2.cpp compiles its own
// copy with SSE2 enabled, and that copy must never be the one that the scan of a processor
// without SSE2 ends up calling.
#pragma once

#include <stdint.h>

// The scans that line_scan.cpp picks from (the SSE2 one is built only for x86 and x86_64). Both
// take a word with no line end in it, of at most size bytes, and a list of at least one byte.
bool ListScanWords(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length);
bool ListScanSse2(const unsigned char *list, uint32_t size, const unsigned char *word,
                  uint32_t length);

namespace {

struct LineSearch {
  const unsigned char *list;
  uint32_t size;
  const unsigned char *word;
  uint32_t length;
};

inline bool IsLineEnd(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Whether the line that starts at start is the word; start < size and start + length <= size.
inline bool LineAt(const LineSearch &search, uint32_t start) {
  if (start != 0 && !IsLineEnd(search.list[start - 1])) return false;
  const uint32_t end = start + search.length;
  if (end != search.size && !IsLineEnd(search.list[end])) return false;
  const unsigned char *line = search.list + start;
  for (uint32_t i = 0; i < search.length; ++i) {
    if (line[i] != search.word[i]) return false;
  }
  return true;
}

// Confirms the starts flagged in mask: bit (k << kShift) stands for the start base + k.
template <int kShift>
inline bool AnyLineAt(const LineSearch &search, uint32_t base, uint32_t mask) {
  while (mask != 0) {
    if (LineAt(search, base + (uint32_t(__builtin_ctz(mask)) >> kShift))) return true;
    mask &= mask - 1;
  }
  return false;
}

// Flags and confirms the starts [first, last + width) in blocks of Candidates::kWidth, two blocks
// a round so that one branch serves both. The block at last, the furthest the candidates may read
// from, may overlap the one before it: a start seen twice is harmless. first <= last.
template <class Candidates>
inline bool ScanBlocks(const LineSearch &search, const Candidates &candidates, uint32_t first,
                       uint32_t last) {
  const uint32_t width = Candidates::kWidth;
  const int shift = Candidates::kShift;
  uint32_t start = first;
  for (; last - start >= 2 * width; start += 2 * width) {
    const uint32_t near = candidates(start);
    const uint32_t far = candidates(start + width);
    if ((near | far) != 0 && (AnyLineAt<shift>(search, start, near) ||
                              AnyLineAt<shift>(search, start + width, far))) {
      return true;
    }
  }
  for (; start < last; start += width) {
    if (AnyLineAt<shift>(search, start, candidates(start))) return true;
  }
  return AnyLineAt<shift>(search, last, candidates(last));
}

// A byte at a time, for a list too short for one block: every start that leaves room for the
// word, and none at the very end of the list (an empty line there is not one of the list's).
inline bool ScanBytes(const LineSearch &search) {
  for (uint32_t start = 0; start < search.size && search.size - start >= search.length; ++start) {
    if (LineAt(search, start)) return true;
  }
  return false;
}

// A word of one byte or more. Candidates flag starts s from reads of [s, s + length + kWidth),
// so the blocks reach every start whose line is followed by a line end; the last line is left.
template <class Candidates>
inline bool ScanForWord(const LineSearch &search, const Candidates &candidates) {
  const uint32_t reach = search.length + Candidates::kWidth;
  if (search.size < reach) return ScanBytes(search);
  if (ScanBlocks(search, candidates, 0, search.size - reach)) return true;
  return LineAt(search, search.size - search.length);
}

// The empty word: the empty first line, or two line ends in a row. Candidates flag starts s from
// reads of [s - 1, s + kWidth).
template <class Candidates>
inline bool ScanForEmptyLine(const LineSearch &search, const Candidates &candidates) {
  if (IsLineEnd(search.list[0])) return true;
  if (search.size < Candidates::kWidth + 1) return ScanBytes(search);
  return ScanBlocks(search, candidates, 1, search.size - Candidates::kWidth);
}

}  // namespace
