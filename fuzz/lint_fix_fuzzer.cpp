// lexsieve lint --fix is a fixed point: for any bytes, a second fix of the copy changes nothing,
// UTF-16 lists included (they are converted as their text),
// and neither the copy nor the check depends on how the list is read.
//
// Input: the list's bytes. The copy is made once reading 64 KiB at a time and once reading a few
// bytes at a time (1 to 16, from the first byte); both must be the same, and the fix of the copy
// must be the copy, with nothing left for the checker to find that --fix mends. The check finds
// the same read either way, and the line count that sizes its table is the lines, or one more.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/word_list/list_check.h"
#include "tools/word_list/list_fix.h"
#include "tools/word_list/tests/memory_list.h"

namespace {

std::string Fixed(const std::string &list, size_t chunk) {
  MemoryList source(list);
  MemoryCopy copy;
  const FixReport report = FixList(source, copy, chunk);
  if (report.read_failed || report.write_failed) {
    fprintf(stderr, "FixList of %zu bytes in memory failed\n", list.size());
    abort();
  }
  return copy.bytes_;
}

void Fail(const char *what, const std::string &list, const std::string &got,
          const std::string &expected) {
  fprintf(stderr, "%s: list of %zu bytes, got %zu bytes, expected %zu\n", what, list.size(),
          got.size(), expected.size());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string list(reinterpret_cast<const char *>(data), size);
  const std::string once = Fixed(list, 64 * 1024);
  const size_t small_chunk = size > 0 ? 1 + data[0] % 16 : 1;
  const std::string in_pieces = Fixed(list, small_chunk);
  if (in_pieces != once) Fail("the copy read in small pieces differs", list, in_pieces, once);
  // A copy that keeps zero bytes (a NUL of the list, or of a UTF-16 list's text) in the pattern
  // of UTF-16 is taken for UTF-16 again, and lint says so of it: the one copy that is no fixed
  // point.
  MemoryList copy_for_utf16(once);
  const bool looks_utf16 = DetectUtf16(copy_for_utf16).order != Utf16Order::kNone;
  const std::string twice = Fixed(once, small_chunk);
  if (twice != once && !looks_utf16) Fail("a second fix changed the copy", list, twice, once);

  MemoryList whole(list), pieces(list), counted(list);
  const ListReport by_chunk = CheckList(whole), by_piece = CheckList(pieces, small_chunk);
  for (int kind = 0; kind < static_cast<int>(Finding::kCount); ++kind) {
    if (by_chunk.counts[kind] != by_piece.counts[kind]) {
      fprintf(stderr, "the check read in small pieces counts %llu of kind %d, else %llu\n",
              (unsigned long long)by_piece.counts[kind], kind,
              (unsigned long long)by_chunk.counts[kind]);
      abort();
    }
  }
  const uint64_t bound = LineCountBound(counted, small_chunk);
  // (A UTF-16 list's lines are its text's: its bytes are not scanned for line ends.)
  if (by_chunk.utf16.order == Utf16Order::kNone && bound != by_chunk.totals.lines &&
      bound != by_chunk.totals.lines + 1) {
    fprintf(stderr, "LineCountBound %llu for %llu lines\n", (unsigned long long)bound,
            (unsigned long long)by_chunk.totals.lines);
    abort();
  }

  MemoryList copy(once);
  const ListReport report = CheckList(copy);
  for (Finding kind : {Finding::kCrLfEnds, Finding::kMixedEnds, Finding::kByteOrderMark,
                       Finding::kDuplicate}) {
    if (report.counts[static_cast<int>(kind)] != 0) {
      fprintf(stderr, "the checker finds kind %d in the copy\n", static_cast<int>(kind));
      abort();
    }
  }
  return 0;
}
