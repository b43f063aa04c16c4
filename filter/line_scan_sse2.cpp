// The SSE2 scan: sixteen starts per vector. This whole file is compiled for SSE2, and
// line_scan.cpp calls into it only when its caller has said the processor has SSE2. Other
// architectures have no SSE2 and build nothing here.
#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE2__)
// Before any include, so that the scan's shared templates are built for SSE2 here as well.
#pragma GCC target("sse2")
#endif

#include <emmintrin.h>

#include "filter/line_blocks.h"

namespace {

__m128i Load(const unsigned char *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// 0xFF in each byte that is 0x08 to 0x0F, CR and LF among them: both line ends in one compare,
// at the price of letting the rarer control bytes of that range through to confirmation.
__m128i LineEnds(__m128i bytes) {
  return _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x07)), _mm_set1_epi8(0x0F));
}

// Starts s with the word's first byte at s, its last at s + length - 1, and a line end at
// s + length. Only these two bytes of the word are broadcast into registers, never stored.
struct WordCandidates {
  static const uint32_t kWidth = 16;
  static const int kShift = 0;
  const unsigned char *list;
  uint32_t length;
  __m128i first;
  __m128i last;

  __attribute__((always_inline)) uint32_t operator()(uint32_t start) const {
    const unsigned char *at = list + start;
    const __m128i firsts = _mm_cmpeq_epi8(Load(at), first);
    const __m128i lasts = _mm_cmpeq_epi8(Load(at + length - 1), last);
    const __m128i ends = LineEnds(Load(at + length));
    return uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(firsts, lasts), ends)));
  }
};

// Starts s with a line end at s - 1 and another at s: an empty line between them.
struct EmptyLineCandidates {
  static const uint32_t kWidth = 16;
  static const int kShift = 0;
  const unsigned char *list;

  __attribute__((always_inline)) uint32_t operator()(uint32_t start) const {
    const unsigned char *at = list + start;
    return uint32_t(_mm_movemask_epi8(_mm_and_si128(LineEnds(Load(at - 1)), LineEnds(Load(at)))));
  }
};

}  // namespace

bool ListScanSse2(const unsigned char *list, uint32_t size, const unsigned char *word,
                  uint32_t length) {
  const LineSearch search = {list, size, word, length};
  if (length == 0) return ScanForEmptyLine(search, EmptyLineCandidates{list});
  const WordCandidates candidates = {list, length, _mm_set1_epi8(char(word[0])),
                                     _mm_set1_epi8(char(word[length - 1]))};
  return ScanForWord(search, candidates);
}

#endif
