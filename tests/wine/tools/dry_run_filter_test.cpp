// The dry-run filter in this process: a checked copy of the built module loaded from the file the
// gate holds, its verdicts, the events it would have written, and the copies of a password wiped.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "names/names.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/dry_run_filter.h"

namespace {

std::wstring Wide(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A copy of the built module, so that its replaced imports are this test's alone.
class DryRunFilterTest : public WordListTest {
 protected:
  void SetUp() override {
    copy_ = WriteScratchFile("dry-run-filter.dll", ReadWholeFile(LEXSIEVE_BUILT_MODULE));
  }
  void TearDown() override {
    WordListTest::TearDown();
    DeleteFileA(copy_.c_str());
  }
  std::string copy_;
};

struct AnsiCase {
  const char *name;
  std::string password;
  bool refused;
};

TEST_F(DryRunFilterTest, ScreensThroughTheCheckedModuleAndWipesTheAnsiCopies) {
  WriteWordList("winter\nsummer2024\n");
  ModuleCheck check = CheckModuleFile(Wide(copy_));
  ASSERT_EQ(int(check.verdict), int(ModuleVerdict::kUsable)) << check.reason;
  DryRunFilter filter;
  ASSERT_EQ(int(filter.Load(Wide(copy_), &check)), int(FilterLoad::kLoaded))
      << "error " << filter.error();
  EXPECT_FALSE(check.file) << "the file is held past the load";

  const AnsiCase cases[] = {
      {"a listed password", "summer2024", true},
      {"the first line", "winter", true},
      {"an unlisted password", "spring", false},
      {"a listed password's prefix", "summer", false},
      {"the empty password, not a line of the list", "", false},
  };
  for (const AnsiCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<char> ansi(row.password.begin(), row.password.end());
    const Screening screening = filter.ScreenAnsi(&ansi);
    EXPECT_EQ(screening.refused, row.refused);
    EXPECT_EQ(screening.event_count, 0u) << "event " << screening.events[0].identifier;
    EXPECT_EQ(ansi, std::vector<char>(row.password.size(), '\0')) << "the password was not wiped";
  }
}

TEST_F(DryRunFilterTest, KeepsTheEventsTheModuleWouldHaveWritten) {
  DeleteWordList();
  ModuleCheck check = CheckModuleFile(Wide(copy_));
  DryRunFilter filter;
  ASSERT_EQ(int(filter.Load(Wide(copy_), &check)), int(FilterLoad::kLoaded))
      << check.reason << "; error " << filter.error();
  wchar_t units[] = L"winter";
  UNICODE_STRING password = {USHORT(6 * sizeof(wchar_t)), USHORT(sizeof units), units};
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    const Screening screening = filter.Screen(&password);
    EXPECT_FALSE(screening.refused) << "the module refused a password without its list";
    // Each call's own event, not one left over from the call before.
    ASSERT_EQ(screening.event_count, 1u);
    EXPECT_EQ(screening.events[0].identifier, 1u) << "event 1: the list was not found";
    EXPECT_EQ(screening.events[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_STREQ(screening.events[0].source, kEventSourceName);
  }
  // The caller's password is the caller's: the filter leaves it as it was.
  EXPECT_EQ(std::wstring(units), L"winter");

  WriteWordList("winter\n");
  const Screening listed = filter.Screen(&password);
  EXPECT_TRUE(listed.refused);
  EXPECT_EQ(listed.event_count, 0u);
}

TEST(DryRunFilter, LoadsNothingTheGateRefused) {
  const std::string path = WriteScratchFile("dry-run-text.dll", "winter\nsummer\n");
  const RemovedAtEnd removed{path};
  ModuleCheck check = CheckModuleFile(Wide(path));
  ASSERT_EQ(int(check.verdict), int(ModuleVerdict::kNotAnImage)) << check.reason;
  DryRunFilter filter;
  EXPECT_EQ(int(filter.Load(Wide(path), &check)), int(FilterLoad::kNotLoaded));
  EXPECT_EQ(filter.error(), DWORD(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(GetModuleHandleA("dry-run-text.dll"), nullptr) << "the refused file was loaded";
}

}  // namespace
