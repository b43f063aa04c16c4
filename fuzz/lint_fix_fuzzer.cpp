// lexsieve-lint --fix is a fixed point: for any bytes, a second fix of the copy changes nothing,
// and the copy does not depend on how the list is read.
//
// Input: the list's bytes. The copy is made once reading 64 KiB at a time and once reading a few
// bytes at a time (1 to 16, from the first byte); both must be the same, and the fix of the copy
// must be the copy, with nothing left for the checker to find that --fix mends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lint/list_check.h"
#include "tools/lint/list_fix.h"
#include "tools/lint/tests/memory_list.h"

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
  const std::string twice = Fixed(once, small_chunk);
  if (twice != once) Fail("a second fix changed the copy", list, twice, once);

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
