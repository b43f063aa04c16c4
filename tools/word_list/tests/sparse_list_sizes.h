// The sizes of a sparse list at the 4 GiB boundary and the size finding each gives: the rows of
// both layers of the list file, the POSIX one here and the Windows one under wine.
#pragma once

#include <stdint.h>

#include "tools/word_list/list_check.h"

struct SparseListSize {
  uint64_t size;
  Finding finding;
};

const SparseListSize kSparseListSizes[] = {
    {(uint64_t(1) << 32) - 1, Finding::kLargeForMapping},  // a byte short of 4 GiB
    {uint64_t(1) << 32, Finding::kFrom4GiB},               // 4 GiB itself
    {(uint64_t(1) << 32) + 1, Finding::kFrom4GiB},          // a byte past it
};
