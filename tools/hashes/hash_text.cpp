#include "tools/hashes/hash_text.h"

#include <string.h>

#include "hashes/filter/nt_hash.h"
#include "tools/common/wipe.h"
#include "tools/lint/code_page_1252.h"

namespace {

// The value of each byte as a hex digit, 0xFF where it is none.
struct HexDigits {
  unsigned char value[256];
  // Every entry starts as 0xFF, so a byte that is no digit shows in its high four bits, which
  // ParseHashLine tests once after all 16 bytes.
  constexpr HexDigits() : value() {
    for (int byte = 0; byte < 256; ++byte) value[byte] = 0xFF;
    for (int digit = 0; digit < 10; ++digit) value['0' + digit] = static_cast<unsigned char>(digit);
    for (int digit = 0; digit < 6; ++digit) {
      value['a' + digit] = value['A' + digit] = static_cast<unsigned char>(10 + digit);
    }
  }
};
constexpr HexDigits kHex;

const size_t kHexDigits = 32;
const size_t kMaxCountDigits = 20;  // 2^64 - 1 has 20

// The code point of a well-formed UTF-8 sequence at bytes, with its length, or false.
bool NextUtf8(const unsigned char *bytes, size_t left, uint32_t *code_point, size_t *length) {
  const unsigned char lead = bytes[0];
  size_t count;
  uint32_t value, minimum;
  if (lead < 0x80) {
    *code_point = lead;
    *length = 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (count > left) return false;
  for (size_t i = 1; i < count; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    value = value << 6 | (bytes[i] & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 comes to 0, below the 0x800 a three-byte
  // form needs, and F4 90 80 80 to 0x110000.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *code_point = value;
  *length = count;
  return true;
}

void AppendUtf16(uint32_t code_point, std::u16string *units) {
  if (code_point < 0x10000) {
    units->push_back(static_cast<char16_t>(code_point));
    return;
  }
  // A surrogate pair carries the 20 bits left after this: U+1F600 becomes 0xF600, giving D83D and
  // DE00.
  code_point -= 0x10000;
  units->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  units->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

bool DecodeUtf8(const unsigned char *line, size_t length, std::u16string *units) {
  units->clear();
  size_t at = 0;
  while (at < length) {
    uint32_t code_point;
    size_t count;
    if (!NextUtf8(line + at, length - at, &code_point, &count)) return false;
    AppendUtf16(code_point, units);
    at += count;
  }
  return true;
}

}  // namespace

const char *MalformedText(Malformed why) {
  switch (why) {
    case Malformed::kEmpty:
      return "empty line";
    case Malformed::kNotHash:
      return "not an NT hash: 32 hex digits, optionally followed by :COUNT";
    case Malformed::kBadCount:
      return "the count after the colon is not 1 to 20 decimal digits";
    case Malformed::kNul:
      return "holds a NUL byte, which no password holds";
    case Malformed::kTooLong:
      return "longer than the 256 UTF-16 code units a Windows password can have (a character "
             "beyond U+FFFF, such as an emoji, takes two)";
  }
  return "malformed";
}

bool ParseHashLine(const unsigned char *line, size_t length, HashEntry *hash, Malformed *why) {
  if (length == 0) {
    *why = Malformed::kEmpty;
    return false;
  }
  if (length < kHexDigits || (length > kHexDigits && line[kHexDigits] != ':')) {
    *why = Malformed::kNotHash;
    return false;
  }
  // Two digits a byte; an invalid digit sets the high bits of the combined value.
  unsigned invalid = 0;
  for (size_t i = 0; i < 16; ++i) {
    const unsigned high = kHex.value[line[2 * i]], low = kHex.value[line[2 * i + 1]];
    invalid |= high | low;
    // '4' and 'F' give 0x4F. The hash is filled in as it goes, so after a false return its bytes
    // mean nothing.
    hash->bytes[i] = static_cast<unsigned char>(high << 4 | (low & 0x0F));
  }
  if (invalid & 0xF0) {
    *why = Malformed::kNotHash;
    return false;
  }
  if (length == kHexDigits) return true;
  // The count is checked for form and never converted, so 20 digits above 2^64 - 1 pass and cannot
  // overflow. A colon with nothing after it leaves 0 digits.
  const size_t digits = length - kHexDigits - 1;
  if (digits == 0 || digits > kMaxCountDigits) {
    *why = Malformed::kBadCount;
    return false;
  }
  for (size_t i = kHexDigits + 1; i < length; ++i) {
    if (line[i] < '0' || line[i] > '9') {
      *why = Malformed::kBadCount;
      return false;
    }
  }
  return true;
}

bool DecodeWordLine(const unsigned char *line, size_t length, std::u16string *units,
                    Malformed *why) {
  if (length == 0) {
    *why = Malformed::kEmpty;
    return false;
  }
  // Has to come before decoding, since a zero byte is well-formed UTF-8 and would become a unit of
  // the password.
  if (memchr(line, 0, length) != nullptr) {
    *why = Malformed::kNul;
    return false;
  }
  if (!DecodeUtf8(line, length, units)) {
    // DecodeUtf8 may have appended units before it met the bad byte; they must not stay in front
    // of the code page 1252 reading.
    units->clear();
    for (size_t i = 0; i < length; ++i) units->push_back(CodePage1252Character(line[i]));
  }
  if (units->size() > kMaxPasswordUnits) {
    *why = Malformed::kTooLong;
    return false;
  }
  return true;
}

bool IsWellFormedUtf8(const unsigned char *bytes, size_t length) {
  for (size_t at = 0; at < length;) {
    uint32_t code_point;
    size_t count;
    if (!NextUtf8(bytes + at, length - at, &code_point, &count)) return false;
    at += count;
  }
  return true;
}

HashEntry NtHashOf(const std::u16string &units) {
  Md4State state;
  NtHash hash;
  ComputeNtHash(reinterpret_cast<const uint16_t *>(units.data()), uint32_t(units.size()), state,
                hash);
  HashEntry entry;
  memcpy(entry.bytes, hash, sizeof entry.bytes);
  return entry;
}

LineReader::LineReader(Kind kind, LineSink &sink) : kind_(kind), sink_(sink) {}

LineReader::~LineReader() {
  WipeBytes(held_, sizeof held_);
  WipeBytes(&units_[0], units_.size() * sizeof(char16_t));
}

void LineReader::Line(const unsigned char *bytes, size_t length) {
  ++line_;
  // Longer than any line that can be well-formed: only its number counts.
  if (length > kMaxLineBytes) {
    sink_.Bad(line_, kind_ == Kind::kHashes ? Malformed::kNotHash : Malformed::kTooLong);
    return;
  }
  if (line_ == 1 && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    length -= 3;
  }
  Malformed why = Malformed::kEmpty;
  if (kind_ == Kind::kHashes) {
    if (length > 0 && bytes[length - 1] == '\r') --length;
    HashEntry hash;
    if (ParseHashLine(bytes, length, &hash, &why)) {
      sink_.Hash(hash);
    } else {
      sink_.Bad(line_, why);
    }
    return;
  }
  if (DecodeWordLine(bytes, length, &units_, &why)) {
    sink_.Hash(NtHashOf(units_));
  } else {
    sink_.Bad(line_, why);
  }
}

void LineReader::Hold(const unsigned char *bytes, size_t length) {
  // Keeps the copy inside held_: with 1000 bytes held, 24 more fit and 25 set the mark. The mark
  // then stays until EndHeldLine clears it, so later pieces are dropped.
  if (overlong_ || held_length_ + length > kMaxLineBytes) {
    overlong_ = true;
    return;
  }
  // Finish comes here with a null pointer and length 0, which memcpy must not be given.
  if (length == 0) return;
  memcpy(held_ + held_length_, bytes, length);
  held_length_ += length;
}

// The end of a line whose start was held from an earlier chunk, with its last bytes.
void LineReader::EndHeldLine(const unsigned char *bytes, size_t length) {
  Hold(bytes, length);
  // An overlong line is handed on by its length alone.
  Line(held_, overlong_ ? kMaxLineBytes + 1 : held_length_);
  held_length_ = 0;
  overlong_ = false;
}

void LineReader::Add(const unsigned char *bytes, size_t length) {
  const unsigned char *const limit = bytes + length;
  while (bytes < limit) {
    // The CR may have been the last byte of the chunk before, so the mark is a member and is
    // tested at the next byte, whichever chunk brings it.
    if (skip_lf_) {
      skip_lf_ = false;
      if (*bytes == '\n') {
        ++bytes;
        continue;
      }
    }
    // The line's end: LF in a hash file; LF or CR in a words file, as the list checker counts.
    const unsigned char *end;
    if (kind_ == Kind::kHashes) {
      end = static_cast<const unsigned char *>(memchr(bytes, '\n', size_t(limit - bytes)));
    } else {
      end = bytes;
      while (end < limit && *end != '\n' && *end != '\r') ++end;
      if (end == limit) end = nullptr;
    }
    if (end == nullptr) {
      Hold(bytes, size_t(limit - bytes));
      return;
    }
    if (held_length_ > 0 || overlong_) {
      EndHeldLine(bytes, size_t(end - bytes));
    } else {
      Line(bytes, size_t(end - bytes));
    }
    skip_lf_ = *end == '\r';
    bytes = end + 1;
  }
}

void LineReader::Finish() {
  // Nothing held means the input ended at a line end, so no empty line is added after it.
  if (held_length_ > 0 || overlong_) EndHeldLine(nullptr, 0);
}
