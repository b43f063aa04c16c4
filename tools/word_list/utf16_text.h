// A list written as UTF-16 (Notepad's "Unicode", Windows PowerShell 5.1's > and Out-File): the
// module compares bytes in the ANSI code page and a password ends at its first zero byte, so no
// line of such a list matches any password. lint tells it by its byte-order mark, or without one
// by the pattern of zero bytes that characters up to U+00FF leave in every other byte, and --fix
// reads it as the UTF-8 text it stands for, which the UTF-8 rules then convert.
#pragma once

#include <stdint.h>

#include <vector>

#include "tools/word_list/word_list.h"

enum class Utf16Order { kNone, kLittleEndian, kBigEndian };

struct Utf16Text {
  Utf16Order order;
  bool byte_order_mark;  // FF FE (little-endian) or FE FF (big-endian) at the start
  bool odd_size;         // an odd number of bytes: the last is half a character
};

// How far into the list the pattern of zero bytes is looked for.
const size_t kUtf16Sample = 64 * 1024;

// Looks at the list's first kUtf16Sample bytes; order kNone for a list that is not UTF-16.
Utf16Text DetectUtf16(ListSource &source);

// "UTF-16 LE" or "UTF-16 BE".
const char *Utf16Name(Utf16Order order);

// What the decoding met that is not a whole UTF-16 character.
struct Utf16Flaws {
  uint64_t unpaired_surrogates;  // each written as U+FFFD
  uint64_t first_unpaired_line;  // the line of the first, as an editor counts lines
  bool last_byte_kept;           // odd size: the last byte, not zero, taken as U+00xx
  bool last_byte_dropped;        // odd size: the last byte, zero, dropped
};

// The UTF-16 list read as UTF-8, the byte-order mark left out, in order from its start: each
// read at an offset before the last one starts the decoding again, so that a scan that rereads
// its start works, but random reads are slow (read the whole text with ReadAll for those).
class Utf16AsUtf8 : public ListSource {
 public:
  Utf16AsUtf8(ListSource &source, const Utf16Text &text);
  // Wipes what it decoded: the text may be an account export's or passwords.
  ~Utf16AsUtf8() override;
  // The UTF-16 list's size: at least as much as the UTF-8 for characters up to U+07FF, and
  // never used as the text's size.
  bool Size(uint64_t *size) override { return source_.Size(size); }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override;
  // The whole text; false when a read failed.
  bool ReadAll(std::vector<unsigned char> *text);
  const Utf16Flaws &flaws() const { return flaws_; }

 private:
  void Restart();
  bool Decode();  // more output into pending_; false on a failed read
  void Emit(uint32_t code_point);
  uint16_t Unit(const unsigned char *pair) const;

  ListSource &source_;
  Utf16Text text_;
  uint64_t input_;     // the next byte of the source to decode
  uint64_t produced_;  // the UTF-8 bytes handed out or skipped
  bool ended_;
  uint32_t high_surrogate_;             // a high surrogate waiting for its low one, or 0
  std::vector<unsigned char> pending_;  // decoded, not yet handed out
  size_t pending_used_;
  std::vector<unsigned char> input_buffer_;
  uint64_t line_;
  unsigned char last_emitted_;
  Utf16Flaws flaws_;
};
