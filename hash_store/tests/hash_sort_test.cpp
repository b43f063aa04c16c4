// The external sort against a plain oracle (std::set): random hashes with repeats, in memories
// from the smallest to one that holds everything, so that runs, merge rounds and the run kept in
// memory all take part; and a scratch file that fails, which fails the sort with its reason.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "hash_store/hash_sort.h"
#include "tests/common/same_items.h"

namespace {

// A scratch file held in a string, which takes at most fail_after bytes. An append that would pass
// the limit is refused whole and leaves the contents as they were; one that just reaches it
// succeeds.
class MemoryScratchFile : public ScratchFile {
 public:
  explicit MemoryScratchFile(uint64_t fail_after) : fail_after_(fail_after) {}
  bool Append(const void *bytes, size_t length) override {
    if (bytes_.size() + length > fail_after_) {
      error_ = FileProblem("no room");
      return false;
    }
    bytes_.append(static_cast<const char *>(bytes), length);
    return true;
  }
  bool ReadAt(uint64_t offset, void *bytes, size_t length) override {
    // A read must lie wholly inside what was appended: there are no short reads, so a sorter that
    // asks for bytes it never wrote fails with a message of its own, apart from "no room".
    if (offset + length > bytes_.size()) {
      error_ = FileProblem("read past the end");
      return false;
    }
    memcpy(bytes, bytes_.data() + offset, length);
    return true;
  }
  const FileError &error() const override { return error_; }

 private:
  std::string bytes_;
  uint64_t fail_after_;
  FileError error_;
};

// Hands out memory scratch files. The limit holds for each file by itself, not for the space as a
// whole, and the default, the greatest 64-bit number, amounts to none. Create does not fail, so a
// failure shows in a file's error.
class MemoryScratchSpace : public ScratchSpace {
 public:
  explicit MemoryScratchSpace(uint64_t fail_after = ~uint64_t(0)) : fail_after_(fail_after) {}
  std::unique_ptr<ScratchFile> Create() override {
    ++created;
    return std::unique_ptr<ScratchFile>(new MemoryScratchFile(fail_after_));
  }
  const FileError &error() const override { return error_; }
  unsigned created = 0;

 private:
  uint64_t fail_after_;
  FileError error_;
};

// Gathers what a pass hands over, in the order it comes. Batches are joined, so the tests do not
// depend on how the sorter divides its output.
class Collector : public EntryConsumer {
 public:
  bool Take(const HashEntry *entries, size_t count) override {
    got.insert(got.end(), entries, entries + count);
    return true;
  }
  std::vector<HashEntry> got;
};

// count hashes, about one in four a repeat of an earlier one; some share long prefixes, so that
// the radix sort goes deep.
std::vector<HashEntry> RandomHashes(size_t count, unsigned seed) {
  // The seed fixes the sequence, so a failing row fails the same way when run again.
  std::mt19937_64 random(seed);
  std::vector<HashEntry> hashes;
  for (size_t i = 0; i < count; ++i) {
    HashEntry hash;
    // The first hash has none to repeat. A later one may copy a copy, so some hashes occur more
    // than twice.
    if (!hashes.empty() && random() % 4 == 0) {
      hash = hashes[random() % hashes.size()];
    } else {
      for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
      // The first 12 bytes become equal and the last 4 stay random, so these hashes differ only at
      // the very end.
      if (random() % 8 == 0) memset(hash.bytes, 0xAB, 12);  // a crowded bucket
    }
    hashes.push_back(hash);
  }
  return hashes;
}

struct SortCase {
  const char *name;
  size_t hashes;
  size_t memory;
  bool spills;       // runs are written
  bool rounds;       // merge rounds come before the last merge
};

// The rows of 256 and 257 hashes pin the edge: kMinimumMemory holds 256, and one more must spill.
// In the row of 3000, the hashes are 48,000 bytes against a memory of 16,384.
const SortCase kSorts[] = {
    {"nothing", 0, 1 << 20, false, false},
    {"one hash", 1, 1 << 20, false, false},
    {"all in memory", 20000, 1 << 20, false, false},
    {"exactly a memory's worth", 256, HashSorter::kMinimumMemory, false, false},
    {"one past a memory's worth", 257, HashSorter::kMinimumMemory, true, false},
    {"a few runs, the last kept in memory", 3000, 16 << 10, true, false},
    {"more runs than one merge takes", 30000, HashSorter::kMinimumMemory, true, true},
    {"many rounds", 200000, HashSorter::kMinimumMemory, true, true},
};

TEST(HashSort, GivesTheUniqueHashesInOrderWhateverTheMemory) {
  for (const SortCase &row : kSorts) {
    SCOPED_TRACE(row.name);
    const std::vector<HashEntry> hashes = RandomHashes(row.hashes, unsigned(row.hashes));
    // The set drops repeats and orders by HashEntry's own comparison, which is just what a pass
    // should give.
    const std::set<HashEntry> oracle(hashes.begin(), hashes.end());
    // Declared before the sorter that is given it, so that it is destroyed after it.
    MemoryScratchSpace space;
    HashSorter sorter(row.memory, space);
    for (const HashEntry &hash : hashes) ASSERT_TRUE(sorter.Add(hash)) << sorter.error();
    ASSERT_TRUE(sorter.Finish()) << sorter.error();
    // Checking that runs and rounds did or did not occur keeps each row on the path it is named
    // for; the output alone would not show it.
    EXPECT_EQ(sorter.runs_written() > 0, row.spills) << sorter.runs_written() << " runs";
    EXPECT_EQ(sorter.merge_rounds() > 0, row.rounds) << sorter.merge_rounds() << " rounds";
    // added() counts repeats too, unlike what the passes give.
    EXPECT_EQ(sorter.added(), hashes.size());
    // Twice: the builder makes two passes.
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      Collector collector;
      ASSERT_TRUE(sorter.Pass(collector)) << sorter.error();
      EXPECT_PRED_FORMAT2(SameItems, collector.got, oracle);
    }
  }
}

TEST(HashSort, SortsInPlaceAsAComparisonSortDoes) {
  // Unlike the sorter, SortHashes keeps repeats, so the expected result is a sorted vector and not
  // a set. A count of 0 gives it an empty range.
  for (size_t count : {0, 1, 2, 63, 64, 65, 1000, 100000}) {
    SCOPED_TRACE(count);
    std::vector<HashEntry> hashes = RandomHashes(count, unsigned(count) + 7);
    std::vector<HashEntry> expected = hashes;
    std::sort(expected.begin(), expected.end());
    SortHashes(hashes.data(), hashes.data() + hashes.size());
    EXPECT_PRED_FORMAT2(SameItems, hashes, expected);
  }
}

TEST(HashSort, AScratchFileThatFillsFailsTheSortWithItsReason) {
  const std::vector<HashEntry> hashes = RandomHashes(5000, 5);
  struct FailCase {
    const char *name;
    uint64_t room;  // bytes a scratch file takes
  };
  // The 5000 hashes are 80,000 bytes, or some 60,000 without their repeats, well past the largest
  // room given here.
  for (const FailCase &row : {FailCase{"no room at all", 0}, FailCase{"room for a run", 4096},
                              FailCase{"room for a few runs", 20000}}) {
    SCOPED_TRACE(row.name);
    MemoryScratchSpace space(row.room);
    HashSorter sorter(HashSorter::kMinimumMemory, space);
    bool added = true;
    for (const HashEntry &hash : hashes) {
      added = sorter.Add(hash);
      if (!added) break;
    }
    // The failure may come from Add, when a run is written, or only from Finish. The && keeps
    // Finish from being called after a failed Add.
    EXPECT_FALSE(added && sorter.Finish()) << "the sort went through with no room";
    EXPECT_NE(sorter.error().find("no room"), std::string::npos) << sorter.error();
  }
}

}  // namespace
