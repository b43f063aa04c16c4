#include "tools/word_list/word_list.h"

#include <string.h>

#include <vector>

#include "tools/word_list/line_hash.h"
#include "tools/word_list/utf8_layers.h"

namespace {

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// The bytes that take the scan off its quick path, which only hashes: line ends, NUL, and the
// bytes beyond ASCII.
struct ByteClasses {
  bool special[256];
  constexpr ByteClasses() : special() {
    for (int byte = 0; byte < 256; ++byte) {
      special[byte] = byte == '\n' || byte == '\r' || byte == 0 || byte >= 0x80;
    }
  }
};
constexpr ByteClasses kBytes;

class Scanner {
 public:
  Scanner(LineVisitor &visitor, uint64_t start) : visitor_(visitor) { Begin(start); }

  // The bytes found at offset.
  void Add(const unsigned char *bytes, size_t count, uint64_t offset) {
    size_t i = 0;
    if (pending_cr_ && count > 0) {
      pending_cr_ = false;
      if (bytes[0] == '\n') {
        End(LineEnding::kCrLf);
        Begin(offset + 1);
        i = 1;
      } else {
        End(LineEnding::kCr);
        Begin(offset);
      }
    }
    while (i < count) {
      // The quick path: bytes that only need hashing, up to a line end or a special byte.
      const size_t start = i;
      uint64_t hash = hash_;
      while (i < count && !kBytes.special[bytes[i]]) hash = HashByte(hash, bytes[i++]);
      if (i > start) {
        if (line_.length == 0) line_.leading_blank = IsBlank(bytes[start]);
        if (utf8_.active()) {
          for (size_t j = start; j < i; ++j) utf8_.Add(0, bytes[j]);
        }
        line_.length += i - start;
        last_ = bytes[i - 1];
        hash_ = hash;
      }
      if (i == count) break;
      const unsigned char byte = bytes[i];
      if (byte == '\n') {
        End(LineEnding::kLf);
        Begin(offset + i + 1);
        ++i;
      } else if (byte == '\r') {
        if (i + 1 == count) {
          pending_cr_ = true;  // the next read tells CR from CR LF
          ++i;
        } else if (bytes[i + 1] == '\n') {
          End(LineEnding::kCrLf);
          Begin(offset + i + 2);
          i += 2;
        } else {
          End(LineEnding::kCr);
          Begin(offset + i + 1);
          ++i;
        }
      } else {
        if (byte == 0) line_.has_nul = true;
        if (byte >= 0x80 && !utf8_.active()) utf8_.Start(hash_, line_.length);
        if (utf8_.active()) utf8_.Add(0, byte);
        hash_ = HashByte(hash_, byte);
        ++line_.length;
        last_ = byte;
        ++i;
      }
    }
  }

  void Finish() {
    if (pending_cr_) {
      End(LineEnding::kCr);
    } else if (line_.length > 0) {
      End(LineEnding::kNone);
    }
    for (uint64_t number = number_ > uint64_t(kAhead) ? number_ - kAhead + 1 : 1; number <= number_;
         ++number) {
      visitor_.Visit(ahead_[number % kAhead]);
    }
  }

  uint64_t lines() const { return number_; }
  const uint64_t *ends() const { return ends_; }

 private:
  void Begin(uint64_t offset) {
    line_ = LineInfo();
    line_.offset = offset;
    hash_ = kFnvOffset;
    last_ = 0;
    utf8_.Begin(number_ == 0);
  }

  void End(LineEnding ending) {
    line_.number = ++number_;
    line_.ending = ending;
    ++ends_[static_cast<int>(ending)];
    line_.trailing_blank = line_.length > 0 && IsBlank(last_);
    utf8_.Finish();
    line_.utf8 = utf8_.utf8();
    line_.depth = utf8_.depth();
    line_.convertible = line_.depth > 0;
    line_.unconvertible = utf8_.unconvertible(line_.depth);
    line_.raw_hash = FinishHash(hash_, line_.length);
    line_.output_hash = line_.depth > 0 ? utf8_.output_hash(line_.depth) : line_.raw_hash;
    visitor_.Ahead(line_);
    if (number_ > uint64_t(kAhead)) visitor_.Visit(ahead_[number_ % kAhead]);
    ahead_[number_ % kAhead] = line_;
  }

  static const int kAhead = LineVisitor::kLinesAhead;
  LineVisitor &visitor_;
  LineInfo ahead_[kAhead];  // the lines told Ahead and not yet visited, by number modulo kAhead
  LineInfo line_;
  uint64_t hash_ = kFnvOffset;
  unsigned char last_ = 0;
  Utf8Layers utf8_;
  bool pending_cr_ = false;
  uint64_t number_ = 0;
  uint64_t ends_[4] = {0, 0, 0, 0};
};

// The top bit of each byte of word that equals byte; the others clear.
uint64_t BytesEqual(uint64_t word, unsigned char byte) {
  const uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = word ^ (0x0101010101010101ull * byte);  // zero where equal
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The number of bytes whose top bit is set, in a word of BytesEqual.
uint64_t CountMarked(uint64_t marks) { return (marks >> 7) * 0x0101010101010101ull >> 56; }

}  // namespace

ScanTotals ScanLines(ListSource &source, LineVisitor &visitor, size_t chunk) {
  ScanTotals totals = {};
  std::vector<unsigned char> buffer(chunk > 3 ? chunk : 3);
  size_t count = 0;
  // Each byte-order mark at the start, however many, is the list's and not its first line's.
  uint64_t offset = 0;
  for (;;) {
    if (!source.ReadAt(offset, buffer.data(), 3, &count)) {
      totals.read_failed = true;
      return totals;
    }
    if (count < 3 || memcmp(buffer.data(), kByteOrderMark, 3) != 0) break;
    totals.byte_order_mark = true;
    offset += 3;
  }
  totals.bytes = offset;
  Scanner scanner(visitor, offset);
  for (;;) {
    if (!source.ReadAt(offset, buffer.data(), buffer.size(), &count)) {
      totals.read_failed = true;
      break;
    }
    if (count == 0) break;
    scanner.Add(buffer.data(), count, offset);
    offset += count;
    totals.bytes = offset;
  }
  scanner.Finish();
  totals.lines = scanner.lines();
  for (int i = 0; i < 4; ++i) totals.ends[i] = scanner.ends()[i];
  return totals;
}

uint64_t LineCountBound(ListSource &source, size_t chunk) {
  std::vector<unsigned char> buffer(chunk > 0 ? chunk : 1);
  // Every LF and every CR ends a line, but a CR LF ends one: the pairs are taken off. Eight
  // bytes at a time, in the order the processor loads them (the targets are little-endian).
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte i + 1 above byte i");
  uint64_t ends = 0, pairs = 0, offset = 0;
  bool after_cr = false;
  size_t count = 0;
  while (source.ReadAt(offset, buffer.data(), buffer.size(), &count) && count > 0) {
    const unsigned char *bytes = buffer.data();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      memcpy(&word, bytes + i, 8);
      const uint64_t cr = BytesEqual(word, '\r'), lf = BytesEqual(word, '\n');
      ends += CountMarked(cr) + CountMarked(lf);
      pairs += CountMarked(cr & (lf >> 8)) + (after_cr && (lf & 0x80));
      after_cr = cr >> 63;
    }
    for (; i < count; ++i) {
      ends += bytes[i] == '\n' || bytes[i] == '\r';
      pairs += after_cr && bytes[i] == '\n';
      after_cr = bytes[i] == '\r';
    }
    offset += count;
  }
  return ends - pairs + 1;
}
