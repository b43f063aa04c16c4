// The LSA may call from several threads at once: each call has its own buffer and handles.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/support/handle_ledger.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/word_list_test.h"

namespace {

// Eight threads, 200 calls each, half of them for listed words; returns the wrong verdicts.
int ScreenOnEightThreads() {
  std::atomic<int> wrong(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        const int n = (t * 131 + i * 7) % 1000;
        const bool listed = n < 500;
        const BOOLEAN verdict = Screen(L"word" + std::to_wstring(n));
        if (verdict != (listed ? FALSE : TRUE)) ++wrong;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  return wrong.load();
}

class Concurrency : public WordListTest {};

TEST_F(Concurrency, EightThreadsGetTheRightVerdicts) {
  std::string list;
  for (int i = 0; i < 500; ++i) list += "word" + std::to_string(i) + "\r\n";
  WriteWordList(list);
  HandleLedger ledger(LexsieveModule());
  EXPECT_EQ(ScreenOnEightThreads(), 0) << "wrong verdicts among 1600 calls";
  EXPECT_EQ(ledger.obtained(), 3u * 1600) << "a file, a mapping and a view per call";
  EXPECT_EQ(ledger.outstanding(), 0u) << "handles or views the module did not release";
  EXPECT_EQ(ledger.strays(), 0u) << "releases of what the module was not handed";
}

}  // namespace
