#include "filter/line_scan.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filter/tests/scan_cases.h"

namespace {

// Each way the scan can be called: both methods, and the overload that picks one by itself.
struct Method {
  const char *name;
  bool (*scan)(const unsigned char *, uint32_t, const unsigned char *, uint32_t);
};

const Method kMethods[] = {
    {"word-at-a-time scan",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length, kScanWords);
     }},
    {"SSE2 scan",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length, kScanSse2);
     }},
    {"scan of the build's own choice",
     [](const unsigned char *list, uint32_t size, const unsigned char *word, uint32_t length) {
       return ListHoldsLine(list, size, word, length);
     }},
};

// Every method, with the list and the word copied into buffers of their exact size, so that the
// sanitizers see any read past either end.
ScanRunner ExactBuffers() {
  std::vector<ScanImplementation> implementations;
  for (const Method &method : kMethods) {
    implementations.push_back({method.name, [&method](const std::string &list,
                                                      const std::string &word) {
                                 std::vector<unsigned char> exact_list(list.begin(), list.end());
                                 std::vector<unsigned char> exact_word(word.begin(), word.end());
                                 return method.scan(exact_list.data(), uint32_t(exact_list.size()),
                                                    exact_word.data(),
                                                    uint32_t(exact_word.size()));
                               }});
  }
  return ScanRunner(implementations);
}

TEST(LineScan, FollowsTheLineContract) { ExactBuffers().NamedCases(); }

// Short random lists over a small alphabet full of line ends, so that every shape of line and
// break turns up.
TEST(LineScan, AgreesWithTheReferenceOnRandomLists) {
  ExactBuffers().Random({20261222, 20000, 0, 63, std::string("ab\r\n\0\xff", 6), false, 5});
}

// Longer lists, whose lines span several vectors, over bytes that probe each shortcut of the wide
// scans: the control bytes 0x08 to 0x0F that pass for line ends, 0x01 and '`' beside NUL and
// 'a' (a borrow runs on in the word-at-a-time test), high bytes and NUL.
TEST(LineScan, AgreesWithTheReferenceOnLongerRandomLists) {
  ExactBuffers().Random(
      {7, 6000, 0, 699, std::string("aaa`b\r\n\t\b\x0f\x0e\0\x01\x80\xff\x7f", 16), true, 299});
}

// One line of each length around the vector widths, at each offset of a block, ended in each
// way.
TEST(LineScan, FindsEachLineLengthAtEveryOffset) {
  LineLayouts layouts{{}, 34, {"\n", "\r\n", "\r", ""}, {0, 11, 22, 33}};
  for (size_t length = 1; length <= 40; ++length) layouts.lengths.push_back(length);
  ExactBuffers().LinesAtEveryOffset(layouts);
}

TEST(LineScan, FindsEmptyLinesBetweenLineEndsAtEveryOffset) {
  EmptyLineLayouts layouts{40, {}};
  for (size_t tail = 0; tail <= 40; tail += 5) layouts.tails.push_back(tail);
  ExactBuffers().EmptyLinesBetweenLineEnds(layouts);
}

// Two inaccessible pages around one accessible one: bytes placed at either edge of it fault on
// any read beyond them, which the sanitizers cannot see in memory they do not manage.
class GuardedPage {
 public:
  GuardedPage() : page_(size_t(sysconf(_SC_PAGESIZE))) {
    void *area = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
    base_ = area == MAP_FAILED ? nullptr : static_cast<unsigned char *>(area);
    if (base_ != nullptr) {
      mprotect(base_, page_, PROT_NONE);
      mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 3 * page_);
  }
  GuardedPage(const GuardedPage &) = delete;
  GuardedPage &operator=(const GuardedPage &) = delete;
  bool ready() const { return base_ != nullptr; }

  // Copies the bytes so that they end where the accessible page does.
  const unsigned char *AtEnd(const std::string &bytes) {
    unsigned char *at = base_ + 2 * page_ - bytes.size();
    memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  // Copies the bytes so that they begin where the accessible page does.
  const unsigned char *AtStart(const std::string &bytes) {
    memcpy(base_ + page_, bytes.data(), bytes.size());
    return base_ + page_;
  }

 private:
  size_t page_;
  unsigned char *base_;
};

// Lists that end exactly at a page boundary with the next page inaccessible, or begin at one with
// the page before inaccessible, and words that end at one, at every size around the vector
// widths: a read outside either range faults and ends the test program.
TEST(LineScan, ReadsNothingOutsideTheListOrTheWord) {
  GuardedPage list_page, word_page;
  ASSERT_TRUE(list_page.ready() && word_page.ready());
  std::vector<ScanImplementation> implementations;
  for (const Method &method : kMethods) {
    const auto scan = method.scan;
    implementations.push_back(
        {std::string(method.name) + ", list ending at a page boundary",
         [&, scan](const std::string &list, const std::string &word) {
           return scan(list_page.AtEnd(list), uint32_t(list.size()), word_page.AtEnd(word),
                       uint32_t(word.size()));
         }});
    implementations.push_back(
        {std::string(method.name) + ", list beginning at a page boundary",
         [&, scan](const std::string &list, const std::string &word) {
           return scan(list_page.AtStart(list), uint32_t(list.size()), word_page.AtEnd(word),
                       uint32_t(word.size()));
         }});
  }
  ScanRunner(implementations).Sized({4096, 100, 40});
}

// A scan wrong in one detail, lines ended only at LF: each way of feeding the cases catches it,
// proof that the runner can fail.
bool HoldsWithLfEndsOnly(const std::string &list, const std::string &word) {
  std::string lf_only = list;
  for (char &c : lf_only) {
    if (c == '\r') c = '\x02';
  }
  return ReferenceHolds(lf_only, word);
}

TEST(LineScan, TheRunnerCatchesAScanThatIgnoresCarriageReturns) {
  const struct {
    const char *name;
    std::function<bool(ScanRunner &)> feed;
  } kFeeds[] = {
      {"named cases", [](ScanRunner &runner) { return runner.NamedCases(); }},
      {"lines at every offset",
       [](ScanRunner &runner) { return runner.LinesAtEveryOffset({{3}, 2, {"\r\n"}, {0}}); }},
      {"empty lines",
       [](ScanRunner &runner) { return runner.EmptyLinesBetweenLineEnds({2, {0}}); }},
      {"random lists",
       [](ScanRunner &runner) { return runner.Random({1, 200, 0, 20, "ab\r\n", false, 5}); }},
      {"lists of each size", [](ScanRunner &runner) { return runner.Sized({1, 10, 4}); }},
  };
  for (const auto &row : kFeeds) {
    SCOPED_TRACE(row.name);
    ScanRunner runner({{"the LF-only scan", &HoldsWithLfEndsOnly}});
    testing::TestPartResultArray failures;
    bool agreed;
    {
      testing::ScopedFakeTestPartResultReporter catcher(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      agreed = row.feed(runner);
    }
    EXPECT_FALSE(agreed);
    ASSERT_GT(failures.size(), 0);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("the LF-only scan"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
  }
}

}  // namespace
