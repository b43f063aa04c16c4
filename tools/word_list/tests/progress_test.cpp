// The progress line of long reads, with a clock and a console of the test's own.
#include "tools/word_list/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/word_list/tests/memory_list.h"

namespace {

TEST(Progress, CountsForPeopleCarryThousandsSeparators) {
  const struct {
    uint64_t count;
    const char *text;
  } rows[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {20000000, "20,000,000"},
      {318000000, "318,000,000"},
      {4294967296ull, "4,294,967,296"},
      {18446744073709551615ull, "18,446,744,073,709,551,615"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Grouped(row.count), row.text);
  }
}

// A meter on a clock that moves as the test says, writing into a string.
struct Console {
  uint64_t now = 0;
  std::string written;
  ProgressMeter Meter(uint64_t bytes, int passes) {
    return ProgressMeter(
        "lexsieve lint: checking allwords", bytes, passes,
        [this](const std::string &text) { written += text; }, [this] { return now; });
  }
};

TEST(Progress, AShortRunDrawsNothing) {
  Console console;
  {
    ProgressMeter meter = console.Meter(1000, 2);
    for (uint64_t at = 0; at < 1000; at += 100) {
      console.now += 100;  // a second in all
      meter.Read(at, at + 100);
    }
  }
  EXPECT_EQ(console.written, "");
}

TEST(Progress, ALongRunDrawsItsShareOfAllPassesThenClearsTheLine) {
  Console console;
  const std::string line = "\rlexsieve lint: checking allwords (20,000,000 bytes): ";
  {
    ProgressMeter meter = console.Meter(20000000, 2);
    console.now = ProgressMeter::kQuietMilliseconds;
    meter.Read(0, 5000000);  // a quarter of the first pass
    EXPECT_EQ(console.written, line + "12%");
    console.now += 10;  // too soon to draw again
    meter.Read(5000000, 10000000);
    EXPECT_EQ(console.written, line + "12%");
    console.now += ProgressMeter::kRedrawMilliseconds;
    meter.Read(10000000, 20000000);  // the end of the first pass
    meter.Read(20000000, 20000000);
    console.now += ProgressMeter::kRedrawMilliseconds;
    meter.Read(0, 10000000);  // the second pass starts again at 0
    EXPECT_EQ(console.written, line + "12%" + line + "50%" + line + "75%");
    console.written.clear();
  }
  // The line is blanked over its whole length, and the cursor put back at its start.
  EXPECT_EQ(console.written, "\r" + std::string(line.size() - 1 + 3, ' ') + "\r");
}

TEST(Progress, MorePassesThanForeseenStayShortOfTheEnd) {
  Console console;
  ProgressMeter meter = console.Meter(100, 1);
  console.now = ProgressMeter::kQuietMilliseconds;
  for (int pass = 0; pass < 3; ++pass) {
    console.now += ProgressMeter::kRedrawMilliseconds;
    meter.Read(0, 100);
  }
  EXPECT_EQ(console.written.substr(console.written.size() - 3), "99%") << console.written;
}

// The source tells the meter of each read, and hands on the bytes unchanged.
TEST(Progress, TheSourceReportsItsReads) {
  Console console;
  MemoryList list("winter\nsummer\n");
  ProgressMeter meter = console.Meter(14, 1);
  ProgressSource source(list, &meter);
  console.now = ProgressMeter::kQuietMilliseconds;
  unsigned char bytes[7];
  size_t count = 0;
  ASSERT_TRUE(source.ReadAt(7, bytes, sizeof bytes, &count));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), count), "summer\n");
  EXPECT_NE(console.written.find("(14 bytes): 100%"), std::string::npos) << console.written;
}

}  // namespace
