// The audit's work split among threads still runs every part when the system starts none.
#include "tools/audit/parallel.h"

#include <pthread.h>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Threads made to ask for a stack no machine can give, so that every start fails as it does
// under a tight address-space limit; the process's default is put back on every way out.
class ThreadsThatCannotStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pthread_getattr_default_np(&saved_), 0);
    pthread_attr_t huge;
    ASSERT_EQ(pthread_attr_init(&huge), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 46), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    pthread_attr_destroy(&huge);
    changed_ = true;
  }
  void TearDown() override {
    if (changed_) pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }

 private:
  pthread_attr_t saved_;
  bool changed_ = false;
};

TEST_F(ThreadsThatCannotStart, EveryPartRunsOnTheCallersThread) {
  std::thread probe;
  ASSERT_FALSE(StartThread(probe, [] {})) << "a thread started: the fixture shows nothing";
  for (size_t parts : {size_t(1), size_t(2), size_t(8)}) {
    SCOPED_TRACE(parts);
    std::vector<int> runs(parts, 0);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<size_t> elsewhere(0);
    InParallel(parts, [&](size_t part) {
      ++runs[part];
      if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_EQ(runs, std::vector<int>(parts, 1));
    EXPECT_EQ(elsewhere.load(), 0u);
  }
}

TEST(Parallel, EveryPartRunsOnceWhenThreadsStart) {
  const size_t parts = 8;
  std::vector<std::atomic<int>> runs(parts);
  InParallel(parts, [&](size_t part) { ++runs[part]; });
  for (size_t part = 0; part < parts; ++part) EXPECT_EQ(runs[part].load(), 1) << "part " << part;
}

}  // namespace
