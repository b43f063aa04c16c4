#include "tools/word_list/module_lines.h"

#include <string.h>

namespace {

bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// The end of the module's line that starts at start: the offset of its CR or
// LF, or size.
uint32_t LineEnd(const unsigned char *bytes, uint32_t size, uint32_t start) {
  uint32_t end = start;
  while (end < size && !EndsLine(bytes[end])) ++end;
  return end;
}

// Well-formed UTF-8 with at least one character beyond ASCII: its author wrote characters that
// the module, which compares code page 1252 bytes, reads as others.
bool IsUtf8BeyondAscii(const unsigned char *line, uint32_t length) {
  bool beyond = false;
  for (uint32_t i = 0; i < length;) {
    const unsigned char lead = line[i];
    uint32_t follow = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) follow = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) follow = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) follow = 3;
    else return false;
    if (length - i <= follow) return false;
    for (uint32_t k = 1; k <= follow; ++k) {
      if ((line[i + k] & 0xC0) != 0x80) return false;
    }
    beyond = true;
    i += follow + 1;
  }
  return beyond;
}

const unsigned char kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

}  // namespace

ModuleLine FirstPlainLine(const unsigned char *bytes, uint32_t size) {
  const bool marked = size >= 3 && memcmp(bytes, kUtf8Mark, 3) == 0;
  uint64_t number = 1;
  for (uint32_t start = 0; start <= size; ++number) {
    const uint32_t end = LineEnd(bytes, size, start);
    const uint32_t length = end - start;
    const bool has_zero = length > 0 && memchr(bytes + start, 0, length) != nullptr;
    if (!has_zero && length > 0 && length <= kLongestMatchedLine && !(marked && start == 0) &&
        !IsUtf8BeyondAscii(bytes + start, length)) {
      return {number, start, length};
    }
    if (end >= size) break;
    start = end + 1;
  }
  return {0, 0, 0};
}

ModuleLine FirstMatchableLine(const unsigned char *bytes, uint32_t size) {
  uint64_t number = 1;
  // Each turn moves start past one line end, so the loop ends after at most
  // size + 1 turns.
  for (uint32_t start = 0; start <= size; ++number) {
    const uint32_t end = LineEnd(bytes, size, start);
    const bool has_zero = end > start && memchr(bytes + start, 0, end - start) != nullptr;
    // A list that ends with a line end has no line after it.
    const bool is_line = end > start || end < size;
    if (!has_zero && end - start <= kLongestMatchedLine && is_line) {
      return {number, start, end - start};
    }
    if (end >= size) break;
    start = end + 1;
  }
  return {0, 0, 0};
}

uint64_t EditorLineOfWord(const unsigned char *bytes, uint32_t size, const unsigned char *word,
                          uint32_t length) {
  uint64_t editor_line = 1;
  for (uint32_t start = 0; start <= size;) {
    const uint32_t end = LineEnd(bytes, size, start);
    if (end - start == length && (end > start || end < size) &&
        (length == 0 || memcmp(bytes + start, word, length) == 0)) {
      return editor_line;
    }
    if (end >= size) break;
    // The empty line between a CR and its LF is still the editor's line of the
    // CR.
    const bool cr_before_lf = bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n';
    if (!cr_before_lf) ++editor_line;
    start = end + 1;
  }
  return 0;
}
