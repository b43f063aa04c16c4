#include "tools/lint/word_list.h"

#include <stdlib.h>
#include <string.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "tools/lint/code_page_1252.h"

namespace {

const uint64_t kFnvOffset = 14695981039346656037ull;
const uint64_t kFnvPrime = 1099511628211ull;

uint64_t HashByte(uint64_t hash, unsigned char byte) { return (hash ^ byte) * kFnvPrime; }

// Folds the length in, so that lines of different lengths rarely share a hash.
uint64_t FinishHash(uint64_t hash, uint64_t length) {
  hash ^= length + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}

// The low 48 bits of a slot's words: an offset, a line number.
const uint64_t kLow48 = (uint64_t(1) << 48) - 1;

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

// The conversions of one line as it streams past (see kMaxLayers). Layer 0 decodes the line's
// bytes as UTF-8 (shortest forms only, no surrogates, nothing past U+10FFFF) and gives the code
// page 1252 form of each character; each further layer decodes the form the one before it gives.
// A layer starts at the first byte beyond ASCII of its input: up to there its form is the same
// ASCII bytes as the input's.
class Utf8Layers {
 public:
  void Begin(bool first_line) {
    active_ = 0;
    first_line_ = first_line;
  }
  bool active() const { return active_ > 0; }

  // Starts layer 0 at the line's first byte beyond ASCII: hash and length are those of the
  // bytes before it.
  void Start(uint64_t hash, uint64_t length) { Activate(0, hash, length); }

  void Add(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    if (!layer.valid) return;
    if (layer.remaining > 0) {
      if ((byte & 0xC0) != 0x80) {
        layer.valid = false;
        return;
      }
      layer.code_point = (layer.code_point << 6) | (byte & 0x3F);
      if (--layer.remaining > 0) return;
      const uint32_t code_point = layer.code_point;
      if (code_point < layer.minimum || code_point > 0x10FFFF ||
          (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        layer.valid = false;
        return;
      }
      Character(index, code_point);
      return;
    }
    if (byte < 0x80) {
      Character(index, byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      layer.remaining = 1, layer.code_point = byte & 0x1F, layer.minimum = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      layer.remaining = 2, layer.code_point = byte & 0x0F, layer.minimum = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      layer.remaining = 3, layer.code_point = byte & 0x07, layer.minimum = 0x10000;
    } else {
      layer.valid = false;
    }
  }

  // At the line's end: what each layer held back goes on to the next.
  void Finish() {
    for (int index = 0; index < active_; ++index) {
      Layer &layer = layers_[index];
      if (layer.started || layer.held == 0) continue;
      layer.started = true;
      for (int i = 0; i < layer.held; ++i) Pass(index, kByteOrderMark[i]);
      layer.held = 0;
    }
  }

  // Well-formed UTF-8 with a character beyond ASCII.
  bool utf8() const { return active_ > 0 && Whole(layers_[0]); }

  // The conversions --fix makes: the layers from the first on that are whole and convertible.
  int depth() const {
    int depth = 0;
    while (depth < active_ && Whole(layers_[depth]) && layers_[depth].convertible) ++depth;
    return depth;
  }

  uint64_t output_hash(int depth) const {
    const Layer &layer = layers_[depth - 1];
    return FinishHash(layer.output_hash, layer.output_length);
  }

  // The first character without a form in code page 1252 in what --fix writes, when that is
  // well-formed UTF-8; else 0.
  uint32_t unconvertible(int depth) const {
    if (depth >= active_ || !Whole(layers_[depth]) || layers_[depth].convertible) return 0;
    return layers_[depth].unconvertible;
  }

 private:
  struct Layer {
    bool valid;
    bool convertible;
    bool started;  // its form has begun: a byte-order mark here is no longer dropped
    int held;      // bytes of a byte-order mark held back at the start of the first line
    int remaining;
    uint32_t code_point;
    uint32_t minimum;
    uint32_t unconvertible;
    uint64_t output_hash;
    uint64_t output_length;
  };

  static bool Whole(const Layer &layer) { return layer.valid && layer.remaining == 0; }

  void Activate(int index, uint64_t hash, uint64_t length) {
    Layer &layer = layers_[index];
    layer = Layer();
    layer.valid = true;
    layer.convertible = true;
    layer.started = !first_line_ || length > 0;
    layer.output_hash = hash;
    layer.output_length = length;
    active_ = index + 1;
  }

  void Character(int index, uint32_t code_point) {
    Layer &layer = layers_[index];
    const int byte = CodePage1252Byte(code_point);
    if (byte < 0) {
      if (layer.convertible) layer.unconvertible = code_point;
      layer.convertible = false;
      return;
    }
    if (layer.convertible) Emit(index, static_cast<unsigned char>(byte));
  }

  // A byte of the layer's form. At the start of the first line a byte-order mark is dropped.
  void Emit(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    if (!layer.started) {
      if (byte == kByteOrderMark[layer.held]) {
        if (++layer.held == 3) layer.held = 0;
        return;
      }
      layer.started = true;
      for (int i = 0; i < layer.held; ++i) Pass(index, kByteOrderMark[i]);
      layer.held = 0;
    }
    Pass(index, byte);
  }

  void Pass(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    const int next = index + 1;
    if (next < kMaxLayers) {
      if (next < active_) {
        Add(next, byte);
      } else if (byte >= 0x80) {
        Activate(next, layer.output_hash, layer.output_length);
        Add(next, byte);
      }
    }
    layer.output_hash = HashByte(layer.output_hash, byte);
    ++layer.output_length;
  }

  Layer layers_[kMaxLayers];
  int active_ = 0;
  bool first_line_ = false;
};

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
    for (uint64_t number = number_ > uint64_t(kAhead) ? number_ - kAhead + 1 : 1;
         number <= number_; ++number) {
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

// Zeroed memory for the duplicate table. Each line looks at a random place in it: on Linux, large
// pages spare most of the address translations that would otherwise miss.
void *AllocateTable(size_t bytes) {
#ifdef __linux__
  const size_t kLargePage = size_t(2) << 20;
  if (bytes >= kLargePage) {
    void *table = aligned_alloc(kLargePage, bytes);
    if (table == nullptr) return nullptr;
    madvise(table, bytes, MADV_HUGEPAGE);
    memset(table, 0, bytes);
    return table;
  }
#endif
  return calloc(1, bytes);
}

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
    piece->bytes.resize(length > 256 ? length : 256);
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

LineBytes::LineBytes(ListSource &source, uint64_t offset, int depth, bool first_line)
    : source_(source),
      offset_(offset),
      depth_(depth),
      failed_(false),
      ended_(false),
      position_(0),
      count_(0),
      next_read_(64) {
  for (int i = 0; i < depth; ++i) layers_[i] = {!first_line, 0, {0, 0, 0}, 0, 0};
}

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
  return depth_ == 0 ? NextRaw(byte) : Output(depth_ - 1, byte);
}

// The next byte of a layer's form; the scan found each of its characters whole and convertible.
bool LineBytes::Output(int index, unsigned char *byte) {
  Layer &layer = layers_[index];
  for (;;) {
    if (layer.next < layer.queued) {
      *byte = layer.queue[layer.next++];
      return true;
    }
    unsigned char input = 0;
    if (!Input(index, &input)) {
      if (layer.held == 0) return false;
      // A start of a byte-order mark that the line's end cut short: it was text.
      layer.started = true;
      layer.queued = layer.held;
      layer.next = 0;
      memcpy(layer.queue, kByteOrderMark, size_t(layer.held));
      layer.held = 0;
      continue;
    }
    unsigned char converted = input;
    if (input >= 0x80) {
      int remaining = input >= 0xF0 ? 3 : input >= 0xE0 ? 2 : 1;
      uint32_t code_point = input & (0x3F >> remaining);
      unsigned char next = 0;
      while (remaining-- > 0) {
        if (!Input(index, &next)) return false;
        code_point = (code_point << 6) | (next & 0x3F);
      }
      const int in_code_page = CodePage1252Byte(code_point);
      converted = static_cast<unsigned char>(in_code_page < 0 ? '?' : in_code_page);
    }
    if (!layer.started) {
      if (converted == kByteOrderMark[layer.held]) {
        if (++layer.held == 3) layer.held = 0;
        continue;
      }
      layer.started = true;
      if (layer.held > 0) {
        memcpy(layer.queue, kByteOrderMark, size_t(layer.held));
        layer.queue[layer.held] = converted;
        layer.queued = layer.held + 1;
        layer.next = 0;
        layer.held = 0;
        continue;
      }
    }
    *byte = converted;
    return true;
  }
}

static_assert(DuplicateIndex::kMaxSlots * 16 <= (size_t(256) << 20), "the promised bound");
static_assert(DuplicateIndex::kMaxDistinctLines * 4 <= DuplicateIndex::kMaxSlots * 3,
              "at most three quarters full");

DuplicateIndex::DuplicateIndex(ListSource &source, bool output_form, uint64_t line_bound)
    : source_(source),
      output_form_(output_form),
      slots_(nullptr),
      mask_(0),
      capacity_(0),
      used_(0),
      full_from_(0),
      read_failed_(false) {
  const size_t wanted = line_bound < kMaxDistinctLines ? size_t(line_bound) : kMaxDistinctLines;
  size_t slots = 16;
  while (slots * 3 < wanted * 4) slots *= 2;
  // Where memory is short, fewer lines are remembered, and the report says from where.
  while (slots >= 16) {
    slots_ = static_cast<Entry *>(AllocateTable(slots * sizeof(Entry)));
    if (slots_ != nullptr) break;
    slots /= 2;
  }
  if (slots_ == nullptr) return;
  mask_ = slots - 1;
  capacity_ = wanted < slots / 4 * 3 ? wanted : slots / 4 * 3;
}

DuplicateIndex::~DuplicateIndex() { free(slots_); }

bool DuplicateIndex::Same(const Entry &entry, const LineInfo &line) {
  const uint64_t number = entry.number_depth & kLow48;
  LineBytes earlier(source_, entry.offset_tag & kLow48, int(entry.number_depth >> 48),
                    number == 1);
  LineBytes current(source_, line.offset, output_form_ ? line.depth : 0, line.number == 1);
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

void DuplicateIndex::Prefetch(const LineInfo &line) const {
  const uint64_t hash = output_form_ ? line.output_hash : line.raw_hash;
  if (slots_ != nullptr) __builtin_prefetch(&slots_[hash & mask_]);
}

uint64_t DuplicateIndex::EarlierLine(const LineInfo &line) {
  const uint64_t hash = output_form_ ? line.output_hash : line.raw_hash;
  const uint64_t tag = hash >> 48 << 48;
  size_t slot = hash & mask_;
  // Linear probing: lines whose hashes share a slot sit side by side and are all compared.
  for (; slots_ != nullptr && slots_[slot].number_depth != 0; slot = (slot + 1) & mask_) {
    const Entry &entry = slots_[slot];
    if ((entry.offset_tag & ~kLow48) == tag && Same(entry, line)) {
      return entry.number_depth & kLow48;
    }
  }
  if (used_ >= capacity_) {
    if (full_from_ == 0) full_from_ = line.number;
    return 0;
  }
  const uint64_t depth = output_form_ ? uint64_t(line.depth) : 0;
  slots_[slot] = {line.offset | tag, line.number | depth << 48};
  ++used_;
  return 0;
}
