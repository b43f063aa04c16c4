/*
 * Checks what ListSizeTrouble says about a list's size for a 32-bit and a 64-bit LSA. Sizes below
 * 4 GiB must give an empty text. From there on the text must open with the size, explain what the
 * module makes of its low 32 bits, and end in advice.
 */
#include "tools/lexsieve/status/list_shape.h"

#include <gtest/gtest.h>

#include "tools/common/counts.h"
#include "tools/common/module_file.h"

namespace {

// The first size whose low 32 bits are all 0. The cast comes before the shift because shifting a
// 32-bit int by 32 is undefined.
const uint64_t k4GiB = uint64_t(1) << 32;

TEST(ListShape, SaysWhatTheModuleMakesOfASizeOf4GiBOrMore) {
  struct Row {
    uint64_t size;
    uint16_t machine;
    const char *words;  // "" for a size the module can use
  };
  // 4 GiB + 7 leaves 7 in the low 32 bits, and UINT64_MAX leaves 4,294,967,295.
  const Row rows[] = {
      {0, kMachineX86, ""},
      {k4GiB - 1, kMachineX86, ""},
      {k4GiB - 1, kMachineX64, ""},
      {k4GiB, kMachineX86, "0 here, so it finds the list empty, accepts every password and "
                           "writes event 2 (\"Dictionary file is empty\")"},
      {k4GiB, kMachineX64, "0 here, so it finds the list empty"},
      {2 * k4GiB, kMachineX64, "0 here, so it finds the list empty"},
      {k4GiB + 7, kMachineX86, "and a 32-bit LSA cannot map the list whole: it accepts every "
                               "password and writes event 4 (\"Cannot map dictionary file\")"},
      {k4GiB + 7, kMachineX64, "so it searches only the first 7 bytes and accepts every "
                               "password that only the rest holds"},
      {UINT64_MAX, kMachineX64, "so it searches only the first 4,294,967,295 bytes"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + " bytes for machine " + std::to_string(row.machine));
    const std::string trouble = ListSizeTrouble(row.size, row.machine);
    if (*row.words == 0) {
      EXPECT_EQ(trouble, "");
      continue;
    }
    // Position 0 means that the text begins with these words.
    EXPECT_EQ(trouble.find("is " + Grouped(row.size) + " bytes, 4 GiB or more, which the "
                           "module cannot use: it takes only the low 32 bits of a list's size, "),
              0u)
        << trouble;
    EXPECT_NE(trouble.find(row.words), std::string::npos) << trouble;
    EXPECT_NE(trouble.find("; put a list of less than 4 GiB in place with lexsieve update-list "
                           "FILE"),
              std::string::npos)
        << trouble;
  }
}

}  // namespace
