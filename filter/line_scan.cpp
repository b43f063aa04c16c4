#include "filter/line_scan.h"

#include "filter/line_blocks.h"

namespace {

// The word-at-a-time scan: four starts per 32-bit word, in plain integer code that any x86
// runs. x86 is little-endian, so byte k of a loaded word is the byte at offset k.
const uint32_t kOnes = 0x01010101u;

uint32_t Load32(const unsigned char *at) {
  uint32_t word;
  __builtin_memcpy(&word, at, sizeof word);
  return word;
}

// 0x80 in each byte of v that is zero, and possibly in a 0x01 byte just above one, where the
// borrow runs on. A flag too many is only a start that confirmation turns down.
uint32_t ZeroBytes(uint32_t v) { return (v - kOnes) & ~v & (kOnes * 0x80); }

// Zero in each byte that is 0x08 to 0x0F, CR and LF among them: both line ends in one test, at
// the price of letting the rarer control bytes of that range through to confirmation.
uint32_t LineEndsToZero(uint32_t v) { return (v | (kOnes * 0x07)) ^ (kOnes * 0x0F); }

// Starts s with the word's first byte at s, its last at s + length - 1, and a line end at
// s + length: a zero byte in all three tests at once is a zero byte of their union.
struct WordCandidates {
  static const uint32_t kWidth = 4;
  static const int kShift = 3;
  const unsigned char *list;
  uint32_t length;
  uint32_t first;
  uint32_t last;

  __attribute__((always_inline)) uint32_t operator()(uint32_t start) const {
    const unsigned char *at = list + start;
    return ZeroBytes((Load32(at) ^ first) | (Load32(at + length - 1) ^ last) |
                     LineEndsToZero(Load32(at + length)));
  }
};

// Starts s with a line end at s - 1 and another at s: an empty line between them.
struct EmptyLineCandidates {
  static const uint32_t kWidth = 4;
  static const int kShift = 3;
  const unsigned char *list;

  __attribute__((always_inline)) uint32_t operator()(uint32_t start) const {
    const unsigned char *at = list + start;
    return ZeroBytes(LineEndsToZero(Load32(at - 1)) | LineEndsToZero(Load32(at)));
  }
};

}  // namespace

bool ListScanWords(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length) {
  const LineSearch search = {list, size, word, length};
  if (length == 0) return ScanForEmptyLine(search, EmptyLineCandidates{list});
  const WordCandidates candidates = {list, length, kOnes * word[0], kOnes * word[length - 1]};
  return ScanForWord(search, candidates);
}

bool ListHoldsLine(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length, ScanMethod method) {
  // No line holds a line end, so no line can be a word that does.
  for (uint32_t i = 0; i < length; ++i) {
    if (IsLineEnd(word[i])) return false;
  }
  if (size == 0 || length > size) return false;
#if defined(__i386__) || defined(__x86_64__)
  if (method == kScanSse2) return ListScanSse2(list, size, word, length);
#else
  (void)method;  // no SSE2 here: the word-at-a-time scan serves either choice
#endif
  return ListScanWords(list, size, word, length);
}
