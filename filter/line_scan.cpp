#include "filter/line_scan.h"

namespace {

bool IsLineEnd(unsigned char byte) { return byte == '\r' || byte == '\n'; }

bool SameBytes(const unsigned char *a, const unsigned char *b, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

bool ListHoldsLine(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length) {
  uint32_t start = 0;
  while (start < size) {
    uint32_t end = start;
    while (end < size && !IsLineEnd(list[end])) ++end;
    // The length test comes first: only lines of the word's length are compared.
    if (end - start == length && SameBytes(list + start, word, length)) return true;
    // Exactly one terminator is skipped, which is what makes the empty line inside CR LF.
    start = end + 1;
  }
  return false;
}
