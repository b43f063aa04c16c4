// The lines of a hash file as its format page states them, for the fuzzers' plain references:
// the text split at each LF, a byte-order mark dropped from the first line and a CR from the end
// of each; a line longer than the reader holds is marked overlong. No chunking, no state: the
// reader under test is compared against this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hash_store/hash_text.h"

// Calls each(number, bytes, length, overlong) for every line, numbered from 1.
template <typename Each>
void ForEachPlainLine(const unsigned char *bytes, size_t size, Each each) {
  uint64_t line = 0;
  size_t start = 0;
  while (start < size) {
    const void *found = memchr(bytes + start, '\n', size - start);
    const size_t end = found ? size_t(static_cast<const unsigned char *>(found) - bytes) : size;
    ++line;
    size_t from = start, length = end - start;
    const bool overlong = length > kMaxLineBytes;
    if (line == 1 && length >= 3 && memcmp(bytes + from, "\xEF\xBB\xBF", 3) == 0) {
      from += 3;
      length -= 3;
    }
    if (length > 0 && bytes[from + length - 1] == '\r') --length;
    each(line, bytes + from, length, overlong);
    start = end + 1;
  }
}
