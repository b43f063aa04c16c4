// The replacing file on real files in a scratch directory: the old file stays whole until the
// new one is placed, and no way out but a placed copy leaves a second file behind.
#include "tools/common/replacing_file.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/common/scratch_folder.h"

namespace {

class ReplacingFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.made());
  }
  void Write(const std::string &text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::set<std::string> Names() const { return scratch_.Names(); }
  static bool Write(ReplacingFile &file, const std::string &text) {
    return file.Write(reinterpret_cast<const unsigned char *>(text.data()), text.size());
  }

  const Scratch scratch_{"replacing-file"};
  const std::string directory_ = scratch_.path(), path_ = scratch_ / "allwords";
};

TEST(RenameRetryDelay, GrowsFromOneMillisecondToFour) {
  const struct {
    unsigned retries;
    uint32_t milliseconds;
  } rows[] = {{0, 1}, {31, 1}, {32, 2}, {63, 2}, {64, 4}, {96, 4}, {100000, 4}, {~0u, 4}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.retries) + " retries");
    EXPECT_EQ(RenameRetryDelay(row.retries), row.milliseconds);
  }
  // Within the bound, far more tries than a wait of a few seconds at 1 ms made.
  uint64_t waited = 0;
  unsigned tries = 0;
  while (waited < kRenameRetryMilliseconds) waited += RenameRetryDelay(tries++);
  EXPECT_GT(tries, 14000u);
}

// The temporary name read back, as status names the copies that stopped runs left and the next
// run removes those of processes no longer running.
TEST(TemporaryName, IsReadBackWithItsProcess) {
  struct Row {
    const char *name;
    bool temporary;
    unsigned long process;
  };
  const Row rows[] = {
      {"allwords.4242-1.new", true, 4242},
      {"ALLWORDS.17-12.NEW", true, 17},
      {"allwords.0-0.new", true, 0},
      {"allwords.4294967295-4294967295.new", true, 4294967295ul},
      {"allwords.4294967296-0.new", true, 0},  // no process has that id
      {"allwords.99999999999999999999999-0.new", true, 0},
      {"allwords", false, 0},
      {"allwords.new", false, 0},
      {"allwords.-1.new", false, 0},
      {"allwords.12-.new", false, 0},
      {"allwords.12_1.new", false, 0},
      {"allwords.1a-1.new", false, 0},
      {"allwords.1-1.new.old", false, 0},
      {"allwords.1-1.ne", false, 0},
      {"allwords.1-1-1.new", false, 0},
      {"xallwords.1-1.new", false, 0},
      {"allwords.copy.new", false, 0},
      {"", false, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    unsigned long process = 12345;
    EXPECT_EQ(ReadTemporaryName(row.name, "allwords", &process), row.temporary);
    if (row.temporary) EXPECT_EQ(process, row.process);
  }
  unsigned long process = 0;
  EXPECT_FALSE(ReadTemporaryName(std::string("allwords.1-1.new\0", 17), "allwords", &process))
      << "a zero after it";
  EXPECT_TRUE(ReadTemporaryName("allhashes.8-2.new", "allhashes", &process)) << "of another file";
  EXPECT_FALSE(ReadTemporaryName("allhashes.8-2.new", "allwords", &process));
  // What TemporaryName writes, it reads back.
  const std::string written = TemporaryName("allhashes", 4242, 7);
  EXPECT_TRUE(ReadTemporaryName(written, "allhashes", &process)) << written;
  EXPECT_EQ(process, 4242ul);
}

TEST_F(ReplacingFileTest, TheNewFileIsNamedAfterTheOneItReplaces) {
  // Path, process id and attempt number make the name. The copy lies in the same directory, so
  // placing it is a rename within one volume.
  EXPECT_EQ(TemporaryName("C:\\Windows\\System32\\allwords", 4242, 1),
            "C:\\Windows\\System32\\allwords.4242-1.new");
  Write("old\n");
  ReplacingFile first, second;
  ASSERT_TRUE(first.Create(path_));
  // first still holds number 0, so second moves on to 1. Neither is placed.
  ASSERT_TRUE(second.Create(path_)) << "a name taken is passed over";
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(first.temporary(), path_ + "." + pid + "-0.new");
  EXPECT_EQ(second.temporary(), path_ + "." + pid + "-1.new");
  EXPECT_EQ(Names(), (std::set<std::string>{"allwords", "allwords." + pid + "-0.new",
                                            "allwords." + pid + "-1.new"}));
}

// Each way out: the old file is whole until the new one is placed, and one file is left.
TEST_F(ReplacingFileTest, OnlyAPlacedCopyReplacesTheFile) {
  const struct Row {
    const char *name;
    int steps;  // 0: discarded, 1: left to the destructor, 2: committed, 3: flushed, closed, placed
    const char *expected;
  } rows[] = {
      {"discarded", 0, "old\n"},
      {"dropped unplaced", 1, "old\n"},
      {"committed", 2, "new\n"},
      {"flushed, closed and placed", 3, "new\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Write("old\n");
    {
      ReplacingFile file;
      ASSERT_TRUE(file.Create(path_));
      ASSERT_TRUE(Write(file, "new\n"));
      EXPECT_EQ(Read(), "old\n") << "while the copy is written";
      if (row.steps == 0) file.Discard();
      if (row.steps == 2) EXPECT_TRUE(file.Commit()) << file.error().code;
      if (row.steps == 3) {
        EXPECT_TRUE(file.Flush() && file.Close()) << file.error().code;
        EXPECT_EQ(Read(), "old\n") << "closed, not yet placed";
        RenameWait wait;
        wait.retries = 7;
        EXPECT_TRUE(file.Place(&wait)) << file.error().code;
        EXPECT_EQ(wait.retries, 0u) << "nothing held the name";
        EXPECT_EQ(wait.milliseconds, 0u);
      }
    }
    EXPECT_EQ(Read(), row.expected);
    EXPECT_EQ(Names(), std::set<std::string>{"allwords"});
  }
}

TEST_F(ReplacingFileTest, ACopyThatCannotBeCreatedSaysWhy) {
  ReplacingFile file;
  EXPECT_FALSE(file.Create(directory_ + "/no such folder/allwords"));
  EXPECT_EQ(file.error().code, static_cast<unsigned long>(ENOENT));
  EXPECT_EQ(file.temporary(), "");
}

TEST_F(ReplacingFileTest, AFailedPlaceLeavesTheFileAndNoCopy) {
  // A directory in the way: the rename cannot replace it.
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  ReplacingFile file;
  ASSERT_TRUE(file.Create(path_));
  ASSERT_TRUE(Write(file, "new\n"));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.error().code, static_cast<unsigned long>(EISDIR));
  EXPECT_EQ(Names(), std::set<std::string>{"allwords"});
  rmdir(path_.c_str());
}

}  // namespace
