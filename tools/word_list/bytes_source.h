// A list already in memory (a mapped view, a buffer) for the lint core, read
// within its bounds.
#pragma once

#include <string.h>

#include "tools/word_list/word_list.h"

class BytesSource : public ListSource {
 public:
  BytesSource(const unsigned char *bytes, uint64_t size) : bytes_(bytes), size_(size) {}
  bool Size(uint64_t *size) override {
    *size = size_;
    return true;
  }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override {
    *count = 0;
    if (offset >= size_) return true;
    const uint64_t left = size_ - offset;
    *count = length < left ? length : static_cast<size_t>(left);
    if (*count > 0) memcpy(bytes, bytes_ + offset, *count);
    return true;
  }

 private:
  const unsigned char *bytes_;
  uint64_t size_;
};
