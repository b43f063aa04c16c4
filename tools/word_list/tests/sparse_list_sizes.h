// The sizes of a sparse list at the 4 GiB boundary and the size finding each gives: the rows of
// both layers of the list file, the POSIX one here and the Windows one under wine, and the check
// that both run on a list of such a size.
#pragma once

#include <stdint.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/word_list/list_check.h"
#include "tools/word_list/list_file.h"

struct SparseListSize {
  uint64_t size;
  Finding finding;
};

const SparseListSize kSparseListSizes[] = {
    {(uint64_t(1) << 32) - 1, Finding::kLargeForMapping},  // a byte short of 4 GiB
    {uint64_t(1) << 32, Finding::kFrom4GiB},               // 4 GiB itself
    {(uint64_t(1) << 32) + 1, Finding::kFrom4GiB},          // a byte past it
};

// The list at path, made sparse at the row's size: the size the list file takes of it at the open
// gives the row's finding, and no line of the report speaks of a size past 4 GiB.
inline void ExpectSizeFinding(const std::string &path, const SparseListSize &row) {
  ListFile list;
  ASSERT_TRUE(list.Open(path)) << list.error();
  uint64_t size = 0;
  ASSERT_TRUE(list.Size(&size));
  EXPECT_EQ(size, row.size);
  ListReport report = ListReport();
  CheckSize(size, &report);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].kind, row.finding);
  for (const std::string &line : FormatReport(path, report)) {
    EXPECT_EQ(line.find("past 4 GiB"), std::string::npos) << line;
  }
}
