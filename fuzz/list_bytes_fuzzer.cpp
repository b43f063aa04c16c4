// Any bytes as a word list, through every loop of the programs that walks a
// list's bytes: the self-check's choice of a line, the search for the line that
// refused a password, and the lint core's check as the word-list check of
// status runs it. Each must end (the run's timeout makes a loop that does not a
// finding), read nothing outside the list (it sits in a buffer of exactly its
// size), and agree with the plain model of the module's lines below.
//
// Input: a control byte, then the list. The control byte picks the word looked
// for: one of the list's own lines (so that matches are common), or a piece of
// the list at any place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/word_list/bytes_source.h"
#include "tools/word_list/list_check.h"
#include "tools/word_list/module_lines.h"

namespace {

struct Line {
  std::string bytes;
  uint64_t editor_line;
};

// The module's lines, by the plain rule: each CR and each LF ends one; nothing
// after a last end.
std::vector<Line> ModuleLines(const std::string &list) {
  std::vector<Line> lines;
  std::string current;
  uint64_t editor_line = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const char byte = list[i];
    if (byte != '\r' && byte != '\n') {
      current += byte;
      continue;
    }
    lines.push_back({current, editor_line});
    current.clear();
    if (!(byte == '\r' && i + 1 < list.size() && list[i + 1] == '\n')) ++editor_line;
  }
  if (!current.empty()) lines.push_back({current, editor_line});
  return lines;
}

void Fail(const char *what, size_t size, unsigned long long got, unsigned long long expected) {
  fprintf(stderr, "%s, list of %zu bytes: got %llu, expected %llu\n", what, size, got, expected);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::vector<unsigned char> exact(data + 1, data + size);  // nothing readable past it
  const unsigned char *bytes = exact.empty() ? nullptr : exact.data();
  const uint32_t length = uint32_t(exact.size());
  const std::string list(exact.begin(), exact.end());
  const std::vector<Line> lines = ModuleLines(list);

  uint64_t expected_first = 0;
  for (size_t i = 0; i < lines.size() && expected_first == 0; ++i) {
    const std::string &line = lines[i].bytes;
    if (line.find('\0') == std::string::npos && line.size() <= kLongestMatchedLine) {
      expected_first = i + 1;
    }
  }
  const ModuleLine first = FirstMatchableLine(bytes, length);
  if (first.number != expected_first) {
    Fail("FirstMatchableLine", exact.size(), first.number, expected_first);
  }
  if (first.number != 0 &&
      list.compare(first.offset, first.length, lines[first.number - 1].bytes) != 0) {
    Fail("FirstMatchableLine's bytes differ from its line's", exact.size(), first.offset, 0);
  }

  std::string word;
  if ((control & 1) && !lines.empty()) {
    word = lines[(control >> 1) % lines.size()].bytes;
  } else if (!list.empty()) {
    const size_t start = (control >> 1) % list.size();
    word = list.substr(start, control % 7);
  }
  uint64_t expected_line = 0;
  for (const Line &line : lines) {
    if (line.bytes == word) {
      expected_line = line.editor_line;
      break;
    }
  }
  const std::vector<unsigned char> exact_word(word.begin(), word.end());
  const uint64_t got_line = EditorLineOfWord(
      bytes, length, exact_word.empty() ? nullptr : exact_word.data(), uint32_t(word.size()));
  if (got_line != expected_line) Fail("EditorLineOfWord", exact.size(), got_line, expected_line);

  BytesSource source(bytes, exact.size());
  const ListReport report = CheckList(source);
  if (report.read_failed || report.totals.bytes != exact.size()) {
    Fail("CheckList read", exact.size(), report.totals.bytes, exact.size());
  }
  if (LineEndsText(report.totals).empty() || FormatReport("allwords", report).empty()) {
    Fail("the report is empty", exact.size(), 0, 1);
  }
  return 0;
}
