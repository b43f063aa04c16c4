// The LSA may call from several threads at once: each call has its own buffer and handles.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"

namespace {

TEST(Concurrency, EightThreadsGetTheRightVerdicts) {
  std::string list;
  for (int i = 0; i < 500; ++i) list += "word" + std::to_string(i) + "\r\n";
  WriteWordList(list);
  const HandleSnapshot before = TakeHandleSnapshot();
  std::atomic<int> wrong(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        const int n = (t * 131 + i * 7) % 1000;  // half of them listed
        const bool listed = n < 500;
        const BOOLEAN verdict = Screen(L"word" + std::to_wstring(n));
        if (verdict != (listed ? FALSE : TRUE)) ++wrong;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0) << "wrong verdicts among 1600 calls";
  EXPECT_TRUE(before == TakeHandleSnapshot());
  DeleteWordList();
}

}  // namespace
