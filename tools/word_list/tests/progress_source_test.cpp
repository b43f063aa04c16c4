// The list source that tells a progress meter of its reads.
#include "tools/word_list/progress_source.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/word_list/tests/memory_list.h"

namespace {

// The source tells the meter of each read, and hands on the bytes unchanged.
TEST(Progress, TheSourceReportsItsReads) {
  uint64_t now = 0;
  std::string written;
  MemoryList list("winter\nsummer\n");
  ProgressMeter meter(
      "lexsieve lint: checking allwords", 14, 1, [&](const std::string &text) { written += text; },
      [&] { return now; });
  ProgressSource source(list, &meter);
  now = ProgressMeter::kQuietMilliseconds;
  unsigned char bytes[7];
  size_t count = 0;
  ASSERT_TRUE(source.ReadAt(7, bytes, sizeof bytes, &count));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), count), "summer\n");
  EXPECT_NE(written.find("(14 bytes): 100%"), std::string::npos) << written;
}

}  // namespace
