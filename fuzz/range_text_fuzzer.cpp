// The range files' line reader on any bytes: read whole and read in pieces of 1 to 32 bytes, it
// hands on the same hashes, counts and malformed lines, and the same as a plain reference that
// splits the text at each LF, puts the range's 5 digits before the line's 27 and parses the
// whole-hash line the hash-text parser reads.
//
// Input: the first three bytes give the range (their low 20 bits) and the piece size; the rest
// is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/plain_lines.h"
#include "hash_store/hash_text.h"

namespace {

struct Event {
  bool hash;
  uint64_t line;   // for a malformed line
  uint64_t count;  // for a hash
  HashEntry entry;
  bool operator==(const Event &other) const {
    return hash == other.hash && (hash ? entry == other.entry && count == other.count
                                       : line == other.line);
  }
};

class Recorder : public LineSink {
 public:
  void Hash(const HashEntry &hash, uint64_t count) override {
    events.push_back({true, 0, count, hash});
  }
  void Bad(uint64_t line, Malformed) override { events.push_back({false, line, 0, HashEntry()}); }
  std::vector<Event> events;
};

std::vector<Event> Read(uint32_t range, const unsigned char *bytes, size_t size, size_t piece) {
  Recorder recorder;
  LineReader reader(LineReader::Kind::kRange, recorder);
  reader.StartRange(range);
  for (size_t at = 0; at < size; at += piece) {
    reader.Add(bytes + at, size - at < piece ? size - at : piece);
  }
  reader.Finish();
  return recorder.events;
}

bool IsHex(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// One line as the format states it: 27 hex digits after the range's 5, or a whole hash of the
// range, either optionally :COUNT.
bool ReferenceLine(uint32_t range, const unsigned char *line, size_t length, HashEntry *hash,
                   uint64_t *count) {
  size_t digits = 0;
  while (digits < length && IsHex(line[digits])) ++digits;
  std::string whole;
  if (digits == 27) {
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%05X", range);
    whole = prefix;
  }
  whole.append(reinterpret_cast<const char *>(line), length);
  Malformed why;
  if (!ParseHashLine(reinterpret_cast<const unsigned char *>(whole.data()), whole.size(), hash,
                     &why, count)) {
    return false;
  }
  const uint32_t its = uint32_t(hash->bytes[0]) << 12 | uint32_t(hash->bytes[1]) << 4 |
                       hash->bytes[2] >> 4;
  return its == range;
}

std::vector<Event> Reference(uint32_t range, const unsigned char *bytes, size_t size) {
  std::vector<Event> events;
  ForEachPlainLine(bytes, size, [&](uint64_t line, const unsigned char *text, size_t length,
                                    bool overlong) {
    HashEntry hash;
    uint64_t count = 0;
    if (!overlong && ReferenceLine(range, text, length, &hash, &count)) {
      events.push_back({true, 0, count, hash});
    } else {
      events.push_back({false, line, 0, HashEntry()});
    }
  });
  return events;
}

void Fail(const char *what, size_t got, size_t expected) {
  fprintf(stderr, "%s: %zu events, expected %zu\n", what, got, expected);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint32_t range = (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16) &
                         (kRangeFiles - 1);
  const size_t piece = 1 + data[2] / 16 % 32;
  const unsigned char *text = data + 3;
  const size_t length = size - 3;
  const std::vector<Event> whole = Read(range, text, length, length + 1);
  const std::vector<Event> pieces = Read(range, text, length, piece);
  if (!(whole == pieces)) Fail("read in pieces differs", pieces.size(), whole.size());
  const std::vector<Event> reference = Reference(range, text, length);
  if (!(whole == reference)) Fail("differs from the reference", whole.size(), reference.size());
  return 0;
}
