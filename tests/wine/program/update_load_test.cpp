// update-list while the module screens: 16 threads call the real PasswordFilter while
// lexsieve update-list, as its own process, replaces the list a hundred times between two
// contents (the harness, tests/wine/support/update_under_load.h, says what each call must see).
// The same load with the list rewritten in place, as copying over it does, shows that the check
// can fail.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/update_under_load.h"
#include "tests/wine/support/word_list_test.h"

namespace {

// The two lists share their last line, which a list cut short would lack, and differ in their
// first. Between them, enough lines that a copy takes many writes.
std::string MakeList(const std::wstring &first, char filler) {
  std::string list = std::string(first.begin(), first.end()) + "\n";
  for (int i = 0; i < 20000; ++i) list += std::string(1, filler) + std::to_string(i) + "word\n";
  return list + std::string(kInBoth.begin(), kInBoth.end()) + "\n";
}

Screening ListScreening() { return {LexsieveModule(), &Screen, false}; }

class UpdateUnderLoad : public WordListTest {
 protected:
  void SetUp() override {
    files_[0] = WriteScratchFile("old-list", old_list_);
    files_[1] = WriteScratchFile("new-list", new_list_);
    WriteWordList(old_list_);
  }

  const std::string old_list_ = MakeList(kOnlyInOld, 'o');
  const std::string new_list_ = MakeList(kOnlyInNew, 'n');
  std::string files_[2];
};

TEST_F(UpdateUnderLoad, EveryCallSeesTheWholeOldListOrTheWholeNewOne) {
  const LoadFigures figures =
      ScreenWhileReplacing(ListScreening(), [&](int round, ScreeningCalls &) {
        return ReplacementBy(RunLexsieve("update-list " + files_[(round + 1) % 2]));
      });
  PrintFigures("update-list", "list", figures);
  ExpectWholeVersionsOnly(figures);
  EXPECT_EQ(ReadWholeFile(WordListPath()), old_list_) << "the hundredth replacement is the old";
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

// The control: the list rewritten where it stands, in two writes, as a copy over it does when
// it is interrupted and resumed. Calls between them read a list cut short, without an event.
TEST_F(UpdateUnderLoad, RewritingTheListInPlaceIsCaught) {
  const LoadFigures figures =
      ScreenWhileReplacing(ListScreening(), [&](int round, ScreeningCalls &calls) {
        Replacement replacement;
        replacement.done =
            RewriteInPlace(calls, WordListPath(), round % 2 == 0 ? new_list_ : old_list_);
        return replacement;
      });
  PrintFigures("rewritten in place", "list", figures);
  EXPECT_EQ(figures.replaced, kLoadReplacements);
  EXPECT_EQ(figures.overlapped, kLoadReplacements) << "rewrites no screening call ran through";
  EXPECT_GT(figures.wrong, 0u) << "no call met the list cut short";
}

}  // namespace
