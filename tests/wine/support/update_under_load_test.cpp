// What the load harness reads from a verb's output: the wait it asserts is the one the verb said,
// in each of the verb's three forms, and an output that says none of them is told apart.
#include "tests/wine/support/update_under_load.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportedWait, ReadsEachFormTheVerbsPrint) {
  const struct {
    const char *out;
    double seconds;
  } rows[] = {
      {"replaced C:\\windows\\system32\\allwords: 2 lines, 22 bytes; no password change had the "
       "list open\nsha256 ab\n",
       0},
      {"replaced C:\\windows\\system32\\allhashes: 3 entries; waited under 0.1 s for password "
       "changes that had the store open\n",
       0.05},
      {"replaced C:\\windows\\system32\\allwords: 2 lines, 22 bytes; waited 12.5 s for password "
       "changes that had the list open\n",
       12.5},
      // Unchanged, or refused: no rename, no wait said.
      {"unchanged C:\\windows\\system32\\allwords: 2 lines, 22 bytes, C:\\l is this file under "
       "another name\n",
       -1},
      {"", -1},
      {"replaced C:\\windows\\system32\\allwords: 1 line, 6 bytes; waited for nothing\n", -1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.out);
    EXPECT_DOUBLE_EQ(ReportedWait(row.out), row.seconds);
  }
}

}  // namespace
