#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "tools/word_list/word_list.h"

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
