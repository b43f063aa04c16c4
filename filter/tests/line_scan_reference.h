// The line scan exactly as the word list is defined, a byte at a time: the oracle that faster
// scans are held against.
#pragma once

#include <cstdint>

inline bool ReferenceListHoldsLine(const unsigned char *list, uint32_t size,
                                   const unsigned char *word, uint32_t length) {
  uint32_t start = 0;
  while (start < size) {
    uint32_t end = start;
    while (end < size && list[end] != '\r' && list[end] != '\n') ++end;
    if (end - start == length) {
      uint32_t i = 0;
      while (i < length && list[start + i] == word[i]) ++i;
      if (i == length) return true;
    }
    // A last line that runs to the end of a list of 4 GiB - 1 bytes must not wrap the start.
    if (end == size) break;
    start = end + 1;
  }
  return false;
}
