// The about box: product, version, build date and usage, and nothing else done.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/registry_calls.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/module_under_test.h"

namespace {

// Stops at the open parenthesis, so the build date starts right after it, at offset sizeof kTitle
// - 1.
const char kTitle[] = "Verbwarden, version 1.0 (";
const char kUsage[] =
    "\n"
    "Usage:\n"
    "   rundll32  lexsieve.dll,about - get this screen\n"
    "   rundll32  lexsieve.dll,install - install filter\n"
    "   rundll32  lexsieve.dll,uninstall - remove filter\n";

// "Oct  5 1997": an English month, the day right-aligned in two places, the year.
bool IsBuildDate(const std::string &date) {
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The length is tested first, which keeps each fixed index below in range. "Oct 5 1997", with
  // one space, has 10 characters and ends here.
  if (date.size() != 11 || date[3] != ' ' || date[6] != ' ') return false;
  bool month = false;
  // Each name is compared on its own: a search in the names run together would find "ctN" inside
  // "OctNov".
  for (const char *name : kMonths) month = month || date.compare(0, 3, name) == 0;
  // A one-digit day needs a blank before it, so "05" fails both branches.
  const bool day = (date[4] == ' ' && date[5] >= '1' && date[5] <= '9') ||
                   (date[4] >= '1' && date[4] <= '3' && std::isdigit(static_cast<unsigned char>(date[5])));
  bool year = true;
  for (int i = 7; i < 11; ++i) year = year && std::isdigit(static_cast<unsigned char>(date[i]));
  return month && day && year;
}

TEST(AboutText, DateCheckTellsTheForm) {
  EXPECT_TRUE(IsBuildDate("Oct  5 1997"));
  EXPECT_TRUE(IsBuildDate("Dec 22 2026"));
  EXPECT_FALSE(IsBuildDate("Oct 05 1997"));
  EXPECT_FALSE(IsBuildDate("Oct 5 1997"));
  EXPECT_FALSE(IsBuildDate("Okt  5 1997"));
  EXPECT_FALSE(IsBuildDate("ctN  5 1997"));
}

TEST_F(SetupTest, AboutShowsProductVersionDateAndUsageAndTouchesNoRegistry) {
  // In place before the command runs, since a real message box would wait for someone to press OK.
  BoxRecorder boxes(LexsieveModule());
  RegistryCallLog calls(LexsieveModule());
  RunCommand("about", owner(), "ignored words");

  ASSERT_EQ(boxes.boxes().size(), 1u) << testing::PrintToString(boxes.boxes());
  const ShownBox &box = boxes.boxes()[0];
  EXPECT_EQ(box.owner, owner());
  EXPECT_EQ(box.caption, "About");
  EXPECT_EQ(box.style, UINT(MB_OK | MB_ICONINFORMATION));
  const std::string &text = box.text;
  const size_t title = sizeof kTitle - 1;
  ASSERT_EQ(text.compare(0, title, kTitle), 0) << text;
  // 13 is the date's 11 characters plus ")\n"; the text must go on after them.
  ASSERT_GT(text.size(), title + 13);
  EXPECT_TRUE(IsBuildDate(text.substr(title, 11))) << text.substr(title, 11);
  EXPECT_EQ(text.substr(title + 11, 2), ")\n");
  // Then the maker's notice on a line of its own, and the usage.
  const size_t notice_end = text.find('\n', title + 13);
  // Without this stop, npos + 1 would wrap to 0 and the usage would be compared with the whole
  // text.
  ASSERT_NE(notice_end, std::string::npos);
  EXPECT_GT(notice_end, title + 13) << "the maker's notice is empty";
  // kUsage opens with a line end, so a blank line must follow the notice, and nothing may follow
  // the usage.
  EXPECT_EQ(text.substr(notice_end + 1), kUsage);
  EXPECT_TRUE(calls.functions().empty()) << calls.Shown();
}

}  // namespace
