// The words of a store's progress line, on a clock and a console of the test's own.
#include "hash_store/store_meter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Step {
  const char *name;
  uint64_t later;  // milliseconds after the step before
  std::function<void(StoreMeter &)> call;
  const char *line;  // drawn by the call after the program's name, "" for none
};

struct Flow {
  const char *program;
  std::vector<Step> steps;
};

// The line drawn, without the carriage return before it and the blanks after it.
std::string Drawn(const std::string &written) {
  if (written.empty()) return "";
  EXPECT_EQ(written[0], '\r') << written;
  return written.substr(1, written.find_last_not_of(' '));
}

TEST(StoreMeter, SaysEachStageWithItsShareRateAndTimeLeft) {
  const Flow flows[] = {
      {"lexsieve build-hashes",
       {
           {"no rate before any time has passed", 0,
            [](StoreMeter &m) { m.Reading(500000000, 2000000000); },
            "read 0.50 GB of 2.00 GB (25 %)"},
           {"too soon to draw again", 10, [](StoreMeter &m) { m.Reading(600000000, 2000000000); },
            ""},
           {"the rate since the reading began", 1990,
            [](StoreMeter &m) { m.Reading(1000000000, 2000000000); },
            "read 1.00 GB of 2.00 GB (50 %), 500 MB/s, about 2 s left"},
           {"minutes once it is 90 s or more", 8000,
            [](StoreMeter &m) { m.Reading(1000000000, 50000000000); },
            "read 1.00 GB of 50.00 GB (2 %), 100 MB/s, about 8 min left"},
           {"the sort comes at once", 1, [](StoreMeter &m) { m.Sorting(); },
            "sorting what is held"},
           {"the passes wait their turn", 1, [](StoreMeter &m) { m.Writing(1, 250, 0, 1000); }, ""},
           {"the first pass counts", 250, [](StoreMeter &m) { m.Writing(1, 250, 0, 1000); },
            "counting the distinct hashes: 25 % of the hashes read"},
           {"the second writes", 250, [](StoreMeter &m) { m.Writing(2, 300, 400, 1000); },
            "writing the store: 75 %"},
       }},
      {"lexsieve build-hashes",
       {
           {"one range file, one hash", 0, [](StoreMeter &m) { m.ReadingRanges(1, 1048576, 1); },
            "read 1 of 1,048,576 range files (0 %), 1 hash"},
           {"files per second and counts grouped", 4000,
            [](StoreMeter &m) { m.ReadingRanges(2001, 1048576, 190095); },
            "read 2,001 of 1,048,576 range files (0 %), 190,095 hashes, 500 files/s, about 35 min "
            "left"},
           {"the last file", 2044000,
            [](StoreMeter &m) { m.ReadingRanges(1048576, 1048576, 99614720); },
            "read 1,048,576 of 1,048,576 range files (100 %), 99,614,720 hashes, 512 files/s, "
            "about 0 s left"},
       }},
      {"lexsieve update-hashes",
       {
           {"nothing copied yet", 0, [](StoreMeter &m) { m.Copying(0, 3000000000); },
            "checked and copied 0.00 GB of 3.00 GB (0 %)"},
           {"half", 3000, [](StoreMeter &m) { m.Copying(1500000000, 3000000000); },
            "checked and copied 1.50 GB of 3.00 GB (50 %), 500 MB/s, about 3 s left"},
       }},
  };
  for (const Flow &flow : flows) {
    uint64_t now = 1000;
    std::string written;
    StoreMeter meter(
        flow.program, [&](const std::string &text) { written += text; }, [&] { return now; });
    for (const Step &step : flow.steps) {
      SCOPED_TRACE(step.name);
      now += step.later;
      written.clear();
      step.call(meter);
      const std::string drawn = *step.line == 0 ? "" : flow.program + std::string(": ") + step.line;
      EXPECT_EQ(Drawn(written), drawn);
    }
  }
}

}  // namespace
