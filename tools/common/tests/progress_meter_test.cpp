// The progress line of long runs, with a clock and a console of the test's own.
#include "tools/common/progress_meter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A clock that moves as the test says, and a console that is a string.
struct Console {
  uint64_t now = 0;
  std::string written;
  ProgressLine::Writer Writer() {
    return [this](const std::string &text) { written += text; };
  }
  ProgressLine::Clock Clock() {
    return [this] { return now; };
  }
  ProgressMeter Meter(uint64_t bytes, int passes) {
    return ProgressMeter("lexsieve lint: checking allwords", bytes, passes, Writer(), Clock());
  }
};

enum class Call { kShow, kShowNow, kClear };

// Each step: the clock moves on, then one call; what reached the console by then.
TEST(ProgressLine, RedrawsAtMostEveryRedrawIntervalAndOverWhatALongerLineLeft) {
  Console console;
  ProgressLine line(0, console.Writer(), console.Clock());
  const struct {
    const char *name;
    uint64_t later;  // milliseconds after the step before
    Call call;
    const char *text;
    const char *written;  // by this step
  } steps[] = {
      {"the first line is drawn at once", 0, Call::kShow, "reading 10 %", "\rreading 10 %"},
      {"too soon to draw again", 10, Call::kShow, "reading 11 %", ""},
      {"once the interval is over", ProgressLine::kRedrawMilliseconds - 10, Call::kShow, "read 2 %",
       "\rread 2 %    "},  // spaces over "ing 1" of the longer line before
      {"a new stage comes at once", 1, Call::kShowNow, "sorting", "\rsorting "},
      {"cleared over its length", 1, Call::kClear, "", "\r       \r"},
      {"a cleared line is drawn again at once", 1, Call::kShow, "writing", "\rwriting"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    console.now += step.later;
    console.written.clear();
    const std::string text = step.text;
    switch (step.call) {
      case Call::kShow: line.Show([&] { return text; }); break;
      case Call::kShowNow: line.ShowNow(text); break;
      case Call::kClear: line.Clear(); break;
    }
    EXPECT_EQ(console.written, step.written);
  }
}

// Where standard error is no console there is no writer: nothing is drawn, and the words of a
// line are not even made.
TEST(ProgressLine, WithoutAWriterDrawsNothingAndMakesNoWords) {
  uint64_t now = 0;
  int made = 0;
  {
    ProgressLine line(0, nullptr, [&] { return now; });
    for (int i = 0; i < 4; ++i) {
      now += ProgressLine::kRedrawMilliseconds;
      line.Show([&] {
        ++made;
        return std::string("read");
      });
      line.ShowNow("sorting");
    }
  }
  EXPECT_EQ(made, 0);
}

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

// A read that says only how much is done (the audit's store, read in parallel parts) shows that
// share, not the whole.
TEST(Progress, AReadThatGivesOnlyWhatIsDoneShowsItsShare) {
  Console console;
  const std::string line = "\rlexsieve lint: checking allwords (1,000 bytes): ";
  ProgressMeter meter = console.Meter(1000, 1);
  console.now = ProgressMeter::kQuietMilliseconds;
  meter.Reached(250);
  console.now += ProgressMeter::kRedrawMilliseconds;
  meter.Reached(600);
  console.now += ProgressMeter::kRedrawMilliseconds;
  meter.Reached(1000);
  EXPECT_EQ(console.written, line + "25%" + line + "60%" + line + "100%");
}

}  // namespace
