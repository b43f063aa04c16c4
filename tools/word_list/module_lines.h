// The list's lines as the module ends them: at every CR and at every LF on its
// own, so that "a\r\nb" holds "a", "" and "b" (see filter/line_scan.h). Bounds
// travel with the bytes: no function here reads outside [bytes, bytes + size).
#pragma once

#include <stddef.h>
#include <stdint.h>

// A password ends at its first zero byte and the module compares at most 256
// bytes of it: the longest line a password of its own bytes matches, and no
// more, is 255 bytes long.
const uint32_t kLongestMatchedLine = 255;

struct ModuleLine {
  uint64_t number;  // as the module counts lines, from 1; 0 when there is no
                    // such line
  uint32_t offset;
  uint32_t length;
};

// The first line that a password made of its own bytes matches: no zero byte in
// it, at most kLongestMatchedLine bytes, and not the nothing after a final line
// end.
ModuleLine FirstMatchableLine(const unsigned char *bytes, uint32_t size);

// The first line that a password typed as its author reads the line matches: one that
// FirstMatchableLine would take, and not empty (the empty line a CR LF holds), not behind a
// UTF-8 byte-order mark, and not UTF-8 with a character beyond ASCII (whose bytes the module
// compares as other characters). A line in code page 1252 is taken: it is what the module reads.
ModuleLine FirstPlainLine(const unsigned char *bytes, uint32_t size);

// The line, counted as an editor and lexsieve lint count them (LF, CR LF and a
// lone CR each end one), that holds the first of the module's lines equal to
// word; 0 when none is.
uint64_t EditorLineOfWord(const unsigned char *bytes, uint32_t size, const unsigned char *word,
                          uint32_t length);
