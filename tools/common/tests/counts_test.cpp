// Counts for people: grouped in thousands, with the noun that agrees.
#include "tools/common/counts.h"

#include <gtest/gtest.h>

namespace {

TEST(Counts, CountsForPeopleCarryThousandsSeparatorsAndTheNounThatAgrees) {
  const struct {
    uint64_t count;
    const char *grouped;
    const char *counted;
  } rows[] = {
      {0, "0", "0 entries"},
      {1, "1", "1 entry"},
      {999, "999", "999 entries"},
      {1000, "1,000", "1,000 entries"},
      {1001, "1,001", "1,001 entries"},  // one thousand and one is many, not one
      {8000001, "8,000,001", "8,000,001 entries"},
      {20000000, "20,000,000", "20,000,000 entries"},
      {318000000, "318,000,000", "318,000,000 entries"},
      {4294967296ull, "4,294,967,296", "4,294,967,296 entries"},
      {18446744073709551615ull, "18,446,744,073,709,551,615", "18,446,744,073,709,551,615 entries"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.grouped);
    EXPECT_EQ(Grouped(row.count), row.grouped);
    EXPECT_EQ(Counted(row.count, "entry", "entries"), row.counted);
  }
}

}  // namespace
