// The word-list line scan, free of any platform call so that it also builds and is tested natively.
//
// Line contract: every CR (0x0D) and every LF (0x0A) ends a line on its own, so "a\r\nb" holds
// the three lines "a", "" and "b". The last line needs no break and then runs to the end of the
// list. A line matches only when it has exactly the word's length and bytes; letter case counts.
#pragma once

#include <stdint.h>

// How the scan looks for candidate lines. Any x86 runs the word-at-a-time scan; the SSE2 scan
// only where the processor reports SSE2. The caller decides: this code asks the processor nothing.
// A build whose compiler cannot emit SSE2 code runs the word-at-a-time scan for either choice.
enum ScanMethod { kScanWords, kScanSse2 };

// True when one line of list[0, size) equals word[0, length). Reads nothing outside either range,
// however the two are aligned, and gives the same answer for either method.
bool ListHoldsLine(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length, ScanMethod method);

// The same with the fastest method that needs no question to the processor: SSE2 where the build
// targets it anyway (x86_64, or x86 compiled with -msse2), the word-at-a-time scan otherwise.
inline bool ListHoldsLine(const unsigned char *list, uint32_t size, const unsigned char *word,
                          uint32_t length) {
#if defined(__SSE2__)
  return ListHoldsLine(list, size, word, length, kScanSse2);
#else
  return ListHoldsLine(list, size, word, length, kScanWords);
#endif
}
