#include "tools/lint/word_list.h"

#include <string.h>

#include "tools/lint/code_page_1252.h"

namespace {

const uint64_t kFnvOffset = 14695981039346656037ull;
const uint64_t kFnvPrime = 1099511628211ull;
const uint64_t kConvertedMark = uint64_t(1) << 63;

uint64_t HashByte(uint64_t hash, unsigned char byte) { return (hash ^ byte) * kFnvPrime; }

// Folds the length in, so that lines of different lengths rarely share a hash.
uint64_t FinishHash(uint64_t hash, uint64_t length) {
  hash ^= length + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// UTF-8 sequences, decoded as the line streams past: shortest forms only, no surrogates, nothing
// past U+10FFFF.
struct Utf8State {
  bool valid = true;
  bool multibyte = false;
  bool convertible = true;
  uint32_t unconvertible = 0;
  int remaining = 0;
  uint32_t code_point = 0;
  uint32_t minimum = 0;
  uint64_t converted_hash = kFnvOffset;
  uint64_t converted_length = 0;

  void Character(uint32_t character) {
    const int byte = CodePage1252Byte(character);
    if (byte < 0) {
      if (convertible) unconvertible = character;
      convertible = false;
      return;
    }
    converted_hash = HashByte(converted_hash, static_cast<unsigned char>(byte));
    ++converted_length;
  }

  void Add(unsigned char byte) {
    if (!valid) return;
    if (remaining > 0) {
      if ((byte & 0xC0) != 0x80) {
        valid = false;
        return;
      }
      code_point = (code_point << 6) | (byte & 0x3F);
      if (--remaining == 0) {
        if (code_point < minimum || code_point > 0x10FFFF ||
            (code_point >= 0xD800 && code_point <= 0xDFFF)) {
          valid = false;
          return;
        }
        Character(code_point);
      }
      return;
    }
    if (byte < 0x80) {
      Character(byte);
      return;
    }
    multibyte = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      remaining = 1, code_point = byte & 0x1F, minimum = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      remaining = 2, code_point = byte & 0x0F, minimum = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      remaining = 3, code_point = byte & 0x07, minimum = 0x10000;
    } else {
      valid = false;
    }
  }
};

class Scanner {
 public:
  Scanner(LineVisitor &visitor, uint64_t start) : visitor_(visitor) { Begin(start); }

  void Add(unsigned char byte, uint64_t offset) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (byte == '\n') {
        End(LineEnding::kCrLf);
        Begin(offset + 1);
        return;
      }
      End(LineEnding::kCr);
      Begin(offset);
    }
    if (byte == '\r') {
      pending_cr_ = true;
      return;
    }
    if (byte == '\n') {
      End(LineEnding::kLf);
      Begin(offset + 1);
      return;
    }
    if (line_.length == 0) line_.leading_blank = IsBlank(byte);
    line_.trailing_blank = IsBlank(byte);
    if (byte == 0) line_.has_nul = true;
    raw_hash_ = HashByte(raw_hash_, byte);
    utf8_.Add(byte);
    ++line_.length;
  }

  void Finish() {
    if (pending_cr_) {
      End(LineEnding::kCr);
    } else if (line_.length > 0) {
      End(LineEnding::kNone);
    }
  }

  uint64_t lines() const { return number_; }
  const uint64_t *ends() const { return ends_; }

 private:
  void Begin(uint64_t offset) {
    line_ = LineInfo();
    line_.offset = offset;
    raw_hash_ = kFnvOffset;
    utf8_ = Utf8State();
  }

  void End(LineEnding ending) {
    line_.number = ++number_;
    line_.ending = ending;
    ++ends_[static_cast<int>(ending)];
    const bool valid = utf8_.valid && utf8_.remaining == 0;
    line_.utf8 = valid && utf8_.multibyte;
    line_.convertible = line_.utf8 && utf8_.convertible;
    line_.unconvertible = line_.utf8 && !utf8_.convertible ? utf8_.unconvertible : 0;
    line_.raw_hash = FinishHash(raw_hash_, line_.length);
    line_.output_hash = line_.convertible ? FinishHash(utf8_.converted_hash, utf8_.converted_length)
                                          : line_.raw_hash;
    visitor_.Visit(line_);
  }

  LineVisitor &visitor_;
  LineInfo line_;
  uint64_t raw_hash_ = kFnvOffset;
  Utf8State utf8_;
  bool pending_cr_ = false;
  uint64_t number_ = 0;
  uint64_t ends_[4] = {0, 0, 0, 0};
};

}  // namespace

ScanTotals ScanLines(ListSource &source, LineVisitor &visitor, size_t chunk) {
  ScanTotals totals = {};
  std::vector<unsigned char> buffer(chunk > 0 ? chunk : 1);
  unsigned char head[3] = {0, 0, 0};
  size_t count = 0;
  if (!source.ReadAt(0, head, 3, &count)) {
    totals.read_failed = true;
    return totals;
  }
  totals.byte_order_mark =
      count == 3 && head[0] == kByteOrderMark[0] && head[1] == kByteOrderMark[1] &&
      head[2] == kByteOrderMark[2];
  uint64_t offset = totals.byte_order_mark ? 3 : 0;
  totals.bytes = offset;
  Scanner scanner(visitor, offset);
  for (;;) {
    if (!source.ReadAt(offset, buffer.data(), buffer.size(), &count)) {
      totals.read_failed = true;
      break;
    }
    if (count == 0) break;
    for (size_t i = 0; i < count; ++i) scanner.Add(buffer[i], offset + i);
    offset += count;
    totals.bytes = offset;
  }
  scanner.Finish();
  totals.lines = scanner.lines();
  for (int i = 0; i < 4; ++i) totals.ends[i] = scanner.ends()[i];
  return totals;
}

bool CachedSource::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  Piece *piece = nullptr;
  for (Piece &candidate : pieces_) {
    if (offset >= candidate.offset && offset < candidate.offset + candidate.bytes.size()) {
      piece = &candidate;
    }
  }
  if (piece == nullptr) {
    piece = pieces_[0].used <= pieces_[1].used ? &pieces_[0] : &pieces_[1];
    piece->bytes.resize(length > 4096 ? length : 4096);
    size_t got = 0;
    const bool read = source_.ReadAt(offset, piece->bytes.data(), piece->bytes.size(), &got);
    piece->bytes.resize(read ? got : 0);
    piece->offset = offset;
    if (!read) return false;
    if (got == 0) return true;  // the end of the list
  }
  piece->used = ++clock_;
  const size_t at = static_cast<size_t>(offset - piece->offset);
  *count = piece->bytes.size() - at < length ? piece->bytes.size() - at : length;
  memcpy(bytes, piece->bytes.data() + at, *count);
  return true;
}

LineBytes::LineBytes(ListSource &source, uint64_t offset, bool convert)
    : source_(source),
      offset_(offset),
      convert_(convert),
      failed_(false),
      ended_(false),
      position_(0),
      count_(0),
      next_read_(64) {}

bool LineBytes::NextRaw(unsigned char *byte) {
  if (ended_) return false;
  if (position_ == count_) {
    if (!source_.ReadAt(offset_, buffer_, next_read_, &count_)) failed_ = true;
    if (next_read_ < sizeof buffer_) next_read_ *= 4;
    offset_ += count_;
    position_ = 0;
    if (failed_ || count_ == 0) {
      ended_ = true;
      return false;
    }
  }
  *byte = buffer_[position_++];
  if (*byte == '\r' || *byte == '\n') {
    ended_ = true;
    return false;
  }
  return true;
}

bool LineBytes::Next(unsigned char *byte) {
  if (!NextRaw(byte)) return false;
  if (!convert_ || *byte < 0x80) return true;
  // The line was checked to be well-formed UTF-8: the lead byte tells the length.
  int remaining = *byte >= 0xF0 ? 3 : *byte >= 0xE0 ? 2 : 1;
  uint32_t code_point = *byte & (0x3F >> remaining);
  unsigned char next = 0;
  while (remaining-- > 0) {
    if (!NextRaw(&next)) return false;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const int converted = CodePage1252Byte(code_point);
  *byte = static_cast<unsigned char>(converted < 0 ? '?' : converted);
  return true;
}

DuplicateIndex::DuplicateIndex(ListSource &source, bool output_form)
    : source_(source),
      output_form_(output_form),
      slots_(1024),
      used_(0),
      full_from_(0),
      read_failed_(false) {}

bool DuplicateIndex::Same(const Entry &entry, const LineInfo &line) {
  LineBytes earlier(source_, entry.offset & ~kConvertedMark, (entry.offset & kConvertedMark) != 0);
  LineBytes current(source_, line.offset, output_form_ && line.convertible);
  unsigned char a = 0, b = 0;
  for (;;) {
    const bool more_a = earlier.Next(&a);
    const bool more_b = current.Next(&b);
    if (earlier.failed() || current.failed()) {
      read_failed_ = true;
      return false;
    }
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (a != b) return false;
  }
}

void DuplicateIndex::Grow() {
  std::vector<Entry> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Entry &entry : old) {
    if (entry.number == 0) continue;
    size_t slot = entry.hash & mask;
    while (slots_[slot].number != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

uint64_t DuplicateIndex::EarlierLine(const LineInfo &line) {
  const uint64_t hash = output_form_ ? line.output_hash : line.raw_hash;
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  // Linear probing: equal hashes with different bytes sit side by side and are all compared.
  for (; slots_[slot].number != 0; slot = (slot + 1) & mask) {
    if (slots_[slot].hash == hash && Same(slots_[slot], line)) return slots_[slot].number;
  }
  if (used_ >= kMaxDistinctLines) {
    if (full_from_ == 0) full_from_ = line.number;
    return 0;
  }
  const bool converted = output_form_ && line.convertible;
  slots_[slot] = {hash, line.offset | (converted ? kConvertedMark : 0), line.number};
  // At three quarters full the table doubles: 2^24 slots of 24 bytes at most.
  if (++used_ * 4 >= slots_.size() * 3) Grow();
  return 0;
}
