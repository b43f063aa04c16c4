#include "hash_store/hash_text.h"

#include <string.h>

#include "hash_store/nt_hash.h"
#include "tools/common/wipe.h"
#include "tools/word_list/code_page_1252.h"

namespace {

// The value of each byte as a hex digit, 0xFF where it is none.
struct HexDigits {
  unsigned char value[256];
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
    value = value << 6 | (bytes[i] & 0x3F);
  }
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
    case Malformed::kSha1:
      return "a SHA-1 hash, not an NT hash";
    case Malformed::kOtherRange:
      return "a hash of another range than the file's name gives";
  }
  return "malformed";
}

namespace {

// The leading hex digits of a line, counted up to limit.
size_t HexRun(const unsigned char *line, size_t length, size_t limit) {
  size_t run = 0;
  while (run < length && run < limit && kHex.value[line[run]] != 0xFF) ++run;
  return run;
}

// What follows a hash's digits: nothing (a count of 1) or ":" and 1 to 20 decimal digits.
bool ParseCount(const unsigned char *at, size_t length, uint64_t *count, Malformed *why) {
  if (length == 0) {
    if (count != nullptr) *count = 1;
    return true;
  }
  const size_t digits = length - 1;
  if (at[0] != ':') {
    *why = Malformed::kNotHash;
    return false;
  }
  if (digits == 0 || digits > kMaxCountDigits) {
    *why = Malformed::kBadCount;
    return false;
  }
  uint64_t value = 0;
  bool over = false;
  for (size_t i = 1; i < length; ++i) {
    if (at[i] < '0' || at[i] > '9') {
      *why = Malformed::kBadCount;
      return false;
    }
    over |= __builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, uint64_t(at[i] - '0'), &value);
  }
  if (count != nullptr) *count = over ? UINT64_MAX : value;
  return true;
}

// Two digits a byte from digits into bytes; false when one of them is no hex digit (an invalid
// digit sets the high bits of the combined value).
bool DecodeHex(const unsigned char *digits, size_t bytes_count, unsigned char *bytes) {
  unsigned invalid = 0;
  for (size_t i = 0; i < bytes_count; ++i) {
    const unsigned high = kHex.value[digits[2 * i]], low = kHex.value[digits[2 * i + 1]];
    invalid |= high | low;
    bytes[i] = static_cast<unsigned char>(high << 4 | (low & 0x0F));
  }
  return (invalid & 0xF0) == 0;
}

// Why a line that is no hash of the expected digits is not: a SHA-1 hash of the other edition
// (sha1_digits of them, then the end or a colon), or no hash.
Malformed NotHash(const unsigned char *line, size_t length, size_t sha1_digits) {
  const size_t run = HexRun(line, length, sha1_digits + 1);
  return run == sha1_digits && (length == run || line[run] == ':') ? Malformed::kSha1
                                                                   : Malformed::kNotHash;
}

const size_t kSha1Digits = 40;
const size_t kRangeDigits = kHexDigits - kRangeNameDigits;

}  // namespace

bool ParseHashLine(const unsigned char *line, size_t length, HashEntry *hash, Malformed *why,
                   uint64_t *count) {
  if (length == 0) {
    *why = Malformed::kEmpty;
    return false;
  }
  if (length < kHexDigits || (length > kHexDigits && line[kHexDigits] != ':') ||
      !DecodeHex(line, 16, hash->bytes)) {
    *why = NotHash(line, length, kSha1Digits);
    return false;
  }
  return ParseCount(line + kHexDigits, length - kHexDigits, count, why);
}

bool ParseRangeLine(uint32_t range, const unsigned char *line, size_t length, HashEntry *hash,
                    Malformed *why, uint64_t *count) {
  if (length == 0) {
    *why = Malformed::kEmpty;
    return false;
  }
  // The range's 20 bits, then the line's 27 digits: the first one the low half of byte 2.
  if (length >= kRangeDigits && (length == kRangeDigits || line[kRangeDigits] == ':')) {
    const unsigned first = kHex.value[line[0]];
    hash->bytes[0] = static_cast<unsigned char>(range >> 12);
    hash->bytes[1] = static_cast<unsigned char>(range >> 4);
    hash->bytes[2] = static_cast<unsigned char>((range & 0x0F) << 4 | (first & 0x0F));
    if (first != 0xFF && DecodeHex(line + 1, 13, hash->bytes + 3)) {
      return ParseCount(line + kRangeDigits, length - kRangeDigits, count, why);
    }
  }
  // A whole hash: of this range, or a line of another file's.
  if (ParseHashLine(line, length, hash, why, count)) {
    const uint32_t its = uint32_t(hash->bytes[0]) << 12 | uint32_t(hash->bytes[1]) << 4 |
                         hash->bytes[2] >> 4;
    if (its == range) return true;
    *why = Malformed::kOtherRange;
    return false;
  }
  if (*why == Malformed::kNotHash) *why = NotHash(line, length, kSha1Digits - kRangeNameDigits);
  return false;
}

bool DecodeWordLine(const unsigned char *line, size_t length, std::u16string *units,
                    Malformed *why) {
  if (length == 0) {
    *why = Malformed::kEmpty;
    return false;
  }
  if (memchr(line, 0, length) != nullptr) {
    *why = Malformed::kNul;
    return false;
  }
  if (!DecodeUtf8(line, length, units)) {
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

void LineReader::StartRange(uint32_t range) {
  range_ = range;
  line_ = 0;
  skip_lf_ = false;
  held_length_ = 0;
  overlong_ = false;
}

void LineReader::Line(const unsigned char *bytes, size_t length) {
  ++line_;
  // Longer than any line that can be well-formed: only its number counts.
  if (length > kMaxLineBytes) {
    sink_.Bad(line_, kind_ == Kind::kWords ? Malformed::kTooLong : Malformed::kNotHash);
    return;
  }
  if (line_ == 1 && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    length -= 3;
  }
  Malformed why = Malformed::kEmpty;
  HashEntry hash;
  uint64_t count = 1;
  if (kind_ != Kind::kWords) {
    if (length > 0 && bytes[length - 1] == '\r') --length;
    if (kind_ == Kind::kHashes ? ParseHashLine(bytes, length, &hash, &why, &count)
                               : ParseRangeLine(range_, bytes, length, &hash, &why, &count)) {
      sink_.Hash(hash, count);
    } else {
      sink_.Bad(line_, why);
    }
    return;
  }
  if (ParseHashLine(bytes, length, &hash, &why)) ++hash_like_;
  if (DecodeWordLine(bytes, length, &units_, &why)) {
    sink_.Hash(NtHashOf(units_), 1);
  } else {
    sink_.Bad(line_, why);
  }
}

void LineReader::Hold(const unsigned char *bytes, size_t length) {
  if (overlong_ || held_length_ + length > kMaxLineBytes) {
    overlong_ = true;
    return;
  }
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
    if (skip_lf_) {
      skip_lf_ = false;
      if (*bytes == '\n') {
        ++bytes;
        continue;
      }
    }
    // The line's end: LF in a hash file; LF or CR in a words file, as the list checker counts.
    const unsigned char *end;
    if (kind_ != Kind::kWords) {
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
  if (held_length_ > 0 || overlong_) EndHeldLine(nullptr, 0);
}
