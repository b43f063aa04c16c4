// The word-list line scan, free of any platform call so that it also builds and is tested natively.
//
// Line contract: every CR (0x0D) and every LF (0x0A) ends a line on its own, so "a\r\nb" holds
// the three lines "a", "" and "b". The last line needs no break and then runs to the end of the
// list. A line matches only when it has exactly the word's length and bytes; letter case counts.
#pragma once

#include <stdint.h>

// True when one line of list[0, size) equals word[0, length). Reads nothing outside either range.
bool ListHoldsLine(const unsigned char *list, uint32_t size, const unsigned char *word,
                   uint32_t length);
