#include "tools/word_list/utf16_text.h"

#include <string.h>

#include "tools/common/wipe.h"

namespace {

const size_t kDecodeChunk = 64 * 1024;  // even: whole code units

// Without a mark, a pattern needs a few characters to be one: "x\0\n\0" is as much a line with
// NUL bytes as it is UTF-16.
const uint64_t kUnitsForPattern = 4;

struct ZeroPattern {
  uint64_t units;
  uint64_t zeros[2];       // zero bytes at even and at odd offsets
  uint64_t line_ends[2];   // CR or LF at an even (odd) offset beside a zero: a UTF-16 line end
  uint64_t stray_ends[2];  // CR or LF at an even (odd) offset beside a byte that is not zero
};

// Whether zeros sit in the high byte of each character: high is 1 for little-endian (the high
// byte comes second), 0 for big-endian. Characters up to U+00FF, which every list of Latin
// passwords is mostly made of, have a zero high byte; code page 1252 or UTF-8 text has zero bytes
// only where a NUL was written, at either place. A line end of such text that falls in a high
// byte tells against it.
bool ZerosFit(const ZeroPattern &pattern, int high) {
  const int low = 1 - high;
  return pattern.zeros[high] > 0 && pattern.zeros[high] * 2 >= pattern.units &&
         pattern.zeros[low] * 16 <= pattern.zeros[high] &&
         pattern.stray_ends[high] * 8 <= pattern.line_ends[low];
}

}  // namespace

const char *Utf16Name(Utf16Order order) {
  return order == Utf16Order::kBigEndian ? "UTF-16 BE" : "UTF-16 LE";
}

Utf16Text DetectUtf16(ListSource &source) {
  Utf16Text text = {Utf16Order::kNone, false, false};
  uint64_t size = 0;
  if (!source.Size(&size) || size < 2) return text;
  std::vector<unsigned char> sample(kUtf16Sample);
  size_t count = 0, got = 0;
  while (count < sample.size() &&
         source.ReadAt(count, sample.data() + count, sample.size() - count, &got) && got > 0) {
    count += got;
  }
  count &= ~size_t(1);
  ZeroPattern pattern = {count / 2, {0, 0}, {0, 0}, {0, 0}};
  const size_t start = count >= 2 && ((sample[0] == 0xFF && sample[1] == 0xFE) ||
                                      (sample[0] == 0xFE && sample[1] == 0xFF))
                           ? 2
                           : 0;
  for (size_t i = start; i < count; ++i) {
    const int parity = int(i & 1);
    const unsigned char other = sample[i ^ 1];  // the other byte of the same code unit
    if (sample[i] == 0) ++pattern.zeros[parity];
    if (sample[i] == '\r' || sample[i] == '\n') {
      ++(other == 0 ? pattern.line_ends : pattern.stray_ends)[parity];
    }
  }
  pattern.units -= start / 2;
  const bool little = ZerosFit(pattern, 1), big = ZerosFit(pattern, 0);
  if (start == 2) {
    // A mark is taken at its word where the rest bears it out: a text of one character at most,
    // or zero bytes in the high bytes it names. Code page 1252 text that starts with the two
    // letters the mark's bytes stand for has none.
    const int high = sample[0] == 0xFF ? 1 : 0;
    if (pattern.units <= 1 || pattern.zeros[high] > 0) {
      text.order = high == 1 ? Utf16Order::kLittleEndian : Utf16Order::kBigEndian;
      text.byte_order_mark = true;
    }
  } else if (little != big && pattern.units >= kUnitsForPattern) {
    text.order = little ? Utf16Order::kLittleEndian : Utf16Order::kBigEndian;
  }
  text.odd_size = text.order != Utf16Order::kNone && size % 2 == 1;
  return text;
}

Utf16AsUtf8::~Utf16AsUtf8() {
  WipeBytes(&pending_);
  WipeBytes(&input_buffer_);
}

Utf16AsUtf8::Utf16AsUtf8(ListSource &source, const Utf16Text &text)
    : source_(source),
      text_(text),
      pending_(kDecodeChunk / 2 * 3 + 8),
      input_buffer_(kDecodeChunk) {
  Restart();
}

void Utf16AsUtf8::Restart() {
  input_ = text_.byte_order_mark ? 2 : 0;
  produced_ = 0;
  ended_ = false;
  high_surrogate_ = 0;
  pending_used_ = 0;
  pending_.clear();
  line_ = 1;
  last_emitted_ = 0;
  flaws_ = Utf16Flaws();
}

uint16_t Utf16AsUtf8::Unit(const unsigned char *pair) const {
  return text_.order == Utf16Order::kBigEndian ? uint16_t(pair[0] << 8 | pair[1])
                                               : uint16_t(pair[1] << 8 | pair[0]);
}

void Utf16AsUtf8::Emit(uint32_t code_point) {
  if (code_point < 0x80) {
    const unsigned char byte = static_cast<unsigned char>(code_point);
    // Lines as an editor counts them, for the report of a flaw: LF, CR LF and a lone CR.
    if (byte == '\r' || (byte == '\n' && last_emitted_ != '\r')) ++line_;
    last_emitted_ = byte;
    pending_.push_back(byte);
    return;
  }
  last_emitted_ = 0x80;
  if (code_point < 0x800) {
    pending_.push_back(static_cast<unsigned char>(0xC0 | code_point >> 6));
  } else {
    if (code_point < 0x10000) {
      pending_.push_back(static_cast<unsigned char>(0xE0 | code_point >> 12));
    } else {
      pending_.push_back(static_cast<unsigned char>(0xF0 | code_point >> 18));
      pending_.push_back(static_cast<unsigned char>(0x80 | (code_point >> 12 & 0x3F)));
    }
    pending_.push_back(static_cast<unsigned char>(0x80 | (code_point >> 6 & 0x3F)));
  }
  pending_.push_back(static_cast<unsigned char>(0x80 | (code_point & 0x3F)));
}

bool Utf16AsUtf8::Decode() {
  pending_.clear();
  pending_used_ = 0;
  size_t count = 0;
  if (!source_.ReadAt(input_, input_buffer_.data(), input_buffer_.size(), &count)) return false;
  if (count == 1) {
    // One byte: the list's last, or a short read; a second read tells which.
    size_t more = 0;
    if (!source_.ReadAt(input_ + 1, input_buffer_.data() + 1, 1, &more)) return false;
    count += more;
  }
  const auto unpaired = [this] {
    if (flaws_.unpaired_surrogates++ == 0) flaws_.first_unpaired_line = line_;
    Emit(0xFFFD);
  };
  if (count < 2) {
    if (high_surrogate_ != 0) unpaired();
    high_surrogate_ = 0;
    if (count == 1) {
      if (input_buffer_[0] != 0) {
        Emit(input_buffer_[0]);
        flaws_.last_byte_kept = true;
      } else {
        flaws_.last_byte_dropped = true;
      }
      ++input_;
    }
    ended_ = true;
    return true;
  }
  count &= ~size_t(1);
  for (size_t i = 0; i < count; i += 2) {
    const uint32_t unit = Unit(input_buffer_.data() + i);
    if (high_surrogate_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        Emit(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
        high_surrogate_ = 0;
        continue;
      }
      unpaired();
      high_surrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      unpaired();
    } else {
      Emit(unit);
    }
  }
  input_ += count;
  return true;
}

bool Utf16AsUtf8::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  if (offset < produced_) Restart();
  while (*count < length) {
    if (pending_used_ == pending_.size()) {
      if (ended_) return true;
      if (!Decode()) return false;
      continue;
    }
    const size_t available = pending_.size() - pending_used_;
    if (produced_ < offset) {  // skipped up to the offset asked for
      const uint64_t skip = offset - produced_ < available ? offset - produced_ : available;
      pending_used_ += size_t(skip);
      produced_ += skip;
      continue;
    }
    const size_t take = length - *count < available ? length - *count : available;
    memcpy(bytes + *count, pending_.data() + pending_used_, take);
    pending_used_ += take;
    produced_ += take;
    *count += take;
  }
  return true;
}

bool Utf16AsUtf8::ReadAll(std::vector<unsigned char> *text) {
  text->clear();
  Restart();
  for (;;) {
    if (!Decode()) return false;
    text->insert(text->end(), pending_.begin(), pending_.end());
    produced_ += pending_.size();
    pending_used_ = pending_.size();
    if (ended_) return true;
  }
}
