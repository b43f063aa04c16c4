// The builder's line reader on any bytes: read whole and read in pieces of 1 to 32 bytes, it
// hands on the same hashes and malformed lines, and for a hash file the same as a plain reference
// that splits the text at each LF and parses each line alone.
//
// Input: the first byte picks the kind (even: hash text, odd: words) and the piece size; the
// rest is the file.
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
  uint64_t line;  // for a malformed line
  int why;
  HashEntry entry;
  bool operator==(const Event &other) const {
    return hash == other.hash && (hash ? entry == other.entry : line == other.line && why == other.why);
  }
};

class Recorder : public LineSink {
 public:
  void Hash(const HashEntry &hash, uint64_t) override { events.push_back({true, 0, 0, hash}); }
  void Bad(uint64_t line, Malformed why) override {
    events.push_back({false, line, int(why), HashEntry()});
  }
  std::vector<Event> events;
};

std::vector<Event> Read(LineReader::Kind kind, const unsigned char *bytes, size_t size,
                        size_t piece) {
  Recorder recorder;
  LineReader reader(kind, recorder);
  for (size_t at = 0; at < size; at += piece) {
    reader.Add(bytes + at, size - at < piece ? size - at : piece);
  }
  reader.Finish();
  return recorder.events;
}

// A hash file as its format page states it, one line at a time.
std::vector<Event> Reference(const unsigned char *bytes, size_t size) {
  std::vector<Event> events;
  ForEachPlainLine(bytes, size, [&](uint64_t line, const unsigned char *text, size_t length,
                                    bool overlong) {
    HashEntry hash;
    Malformed why = Malformed::kNotHash;
    if (!overlong && ParseHashLine(text, length, &hash, &why)) {
      events.push_back({true, 0, 0, hash});
    } else {
      events.push_back({false, line, int(overlong ? Malformed::kNotHash : why), HashEntry()});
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
  if (size == 0) return 0;
  const LineReader::Kind kind = data[0] % 2 == 0 ? LineReader::Kind::kHashes
                                                 : LineReader::Kind::kWords;
  const size_t piece = 1 + data[0] / 2 % 32;
  const unsigned char *text = data + 1;
  const size_t length = size - 1;
  const std::vector<Event> whole = Read(kind, text, length, length + 1);
  const std::vector<Event> pieces = Read(kind, text, length, piece);
  if (!(whole == pieces)) Fail("read in pieces differs", pieces.size(), whole.size());
  if (kind == LineReader::Kind::kHashes) {
    const std::vector<Event> reference = Reference(text, length);
    if (!(whole == reference)) Fail("differs from the reference", whole.size(), reference.size());
  }
  // Malformed lines come in order of their numbers.
  uint64_t last = 0;
  for (const Event &event : whole) {
    if (!event.hash && event.line <= last) Fail("line numbers out of order", event.line, last);
    if (!event.hash) last = event.line;
  }
  return 0;
}
