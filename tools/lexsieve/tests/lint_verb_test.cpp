// The program as lexsieve lint runs it, on real files in a scratch directory: the copy never
// takes the list's place, a list that changes or never ends is refused, and a failed copy leaves
// nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/scratch_folder.h"
#include "tools/lexsieve/lint_verb.h"
#include "tools/word_list/list_file_check.h"
#include "tools/word_list/tests/sparse_list_sizes.h"

namespace {

struct LintRun {
  int status;
  std::string out;
  std::string err;
};

class LintProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.made());
    ASSERT_NE(getcwd(previous_directory_, sizeof previous_directory_), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    ListFile::before_read = nullptr;
    EXPECT_EQ(chdir(previous_directory_), 0);
  }

  std::string Path(const std::string &name) const { return directory_ + "/" + name; }

  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string Read(const std::string &name) {
    std::ifstream file(Path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  std::set<std::string> Names() const { return scratch_.Names(); }

  static LintRun Lint(const std::vector<std::string> &arguments) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunLint("lexsieve lint", arguments);
    fflush(stdout);
    fflush(stderr);
    const std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  const Scratch scratch_{"lint-program"};
  const std::string directory_ = scratch_.path();
  char previous_directory_[4096];
};

const char kList[] = "winter\r\nsummer\r\nwinter\r\n";

TEST_F(LintProgram, FixRefusesTheListUnderAnyOfItsNames) {
  Write("allwords", kList);
  ASSERT_EQ(symlink("allwords", Path("symbolic").c_str()), 0);
  ASSERT_EQ(link(Path("allwords").c_str(), Path("hard").c_str()), 0);
  const struct {
    const char *name;
    std::string out;
  } cases[] = {
      {"the same name", "allwords"},
      {"dot slash", "./allwords"},
      {"through the directory", "../" + directory_.substr(directory_.rfind('/') + 1) + "/allwords"},
      {"absolute path", Path("allwords")},
      {"symbolic link", "symbolic"},
      {"hard link", "hard"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const LintRun run = Lint({"--fix", row.out, "allwords"});
    EXPECT_EQ(run.status, kLintFailed) << run.out;
    EXPECT_NE(run.err.find("the copy must not overwrite the list it is made from"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Read("allwords"), kList) << "the list";
    EXPECT_EQ(Names(), (std::set<std::string>{"allwords", "symbolic", "hard"}));
  }
}

TEST_F(LintProgram, FixReplacesAnEarlierCopyWhole) {
  Write("allwords", kList);
  Write("allwords.fixed", "an older copy\n");
  const LintRun run = Lint({"--fix", "allwords.fixed", "allwords"});
  EXPECT_EQ(run.status, kLintWarnings) << run.out;
  EXPECT_EQ(Read("allwords.fixed"), "winter\nsummer\n");
  EXPECT_EQ(Read("allwords"), kList);
  EXPECT_EQ(Names(), (std::set<std::string>{"allwords", "allwords.fixed"}));
}

// A write that fails half way (the file-size limit stops it) leaves the earlier copy as it was,
// and no temporary file.
TEST_F(LintProgram, AFailedWriteLeavesTheEarlierCopy) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "word" + std::to_string(i) + "\n";
  Write("allwords", list);
  Write("allwords.fixed", "an older copy\n");
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*const signal_before)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const LintRun run = Lint({"--fix", "allwords.fixed", "allwords"});
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, signal_before);
  EXPECT_EQ(run.status, kLintFailed) << run.out;
  EXPECT_NE(run.err.find("allwords.fixed: error: cannot write the copy: "), std::string::npos)
      << run.err;
  EXPECT_EQ(Read("allwords.fixed"), "an older copy\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"allwords", "allwords.fixed"}));
}

TEST_F(LintProgram, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  mkdir(Path("directory").c_str(), 0700);
  // The FIFO has no writer: a program that opened it for reading as it opens a file would wait.
  for (const char *path : {"/dev/zero", "/dev/urandom", "fifo", "directory"}) {
    SCOPED_TRACE(path);
    const LintRun run = Lint({path});
    EXPECT_EQ(run.status, kLintFailed) << run.out;
    EXPECT_NE(run.err.find(std::string(path) + ": error: cannot open: "), std::string::npos)
        << run.err;
  }
  rmdir(Path("directory").c_str());
}

// The list changes at a chosen read: grows or shrinks while it is checked, or while the copy is
// written. Each is an error, and no copy is written.
struct Change {
  const char *name;
  int pass;          // 1 the check, 2 the copy
  uint64_t at;       // at the first read from this offset on
  int64_t new_size;  // the size the list is given there: shorter, or longer with more words
};

TEST_F(LintProgram, AListThatChangesWhileReadIsRefused) {
  std::string list;
  for (int i = 0; i < 40000; ++i) list += "word" + std::to_string(i) + "\n";  // 348 kB
  const Change cases[] = {
      {"shrinks while checked", 1, 100000, 150000},
      {"shrinks to nothing while checked", 1, 100000, 0},
      {"grows while checked", 1, 100000, int64_t(list.size()) + 7},
      {"grows at its end while checked", 1, list.size(), int64_t(list.size()) + 1},
      {"truncated while the copy is written", 2, 200000, 150000},
      {"grows while the copy is written", 2, 200000, int64_t(list.size()) + 7},
  };
  for (const Change &row : cases) {
    SCOPED_TRACE(row.name);
    Write("allwords", list);
    int pass = 0;
    bool changed = false;
    const std::string path = Path("allwords");
    ListFile::before_read = [&](uint64_t offset) {
      if (offset == 0) ++pass;
      if (changed || pass != row.pass || offset < row.at) return;
      changed = true;
      if (row.new_size < int64_t(list.size())) {
        ASSERT_EQ(truncate(path.c_str(), off_t(row.new_size)), 0);
      } else {
        std::ofstream(path, std::ios::binary | std::ios::app)
            << std::string(size_t(row.new_size) - list.size(), 'x');
      }
    };
    const LintRun run = Lint({"--fix", "allwords.fixed", "allwords"});
    ListFile::before_read = nullptr;
    EXPECT_TRUE(changed) << "the hook never changed the list";
    EXPECT_EQ(run.status, kLintFailed) << run.out;
    EXPECT_NE(run.err.find("allwords: error: cannot read: the list changed while it was read"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Names(), std::set<std::string>{"allwords"}) << "a copy was written";
  }
}

// The size warnings come from the size the file system gives, the one the reading keeps to; a
// sparse file has it without the bytes.
TEST_F(LintProgram, SizeOfASparseListAtTheFourGiBBoundary) {
  for (const SparseListSize &row : kSparseListSizes) {
    SCOPED_TRACE(row.size);
    Write("sparse", "");
    ASSERT_EQ(truncate(Path("sparse").c_str(), off_t(row.size)), 0);
    ExpectSizeFinding("sparse", row);
  }
}

}  // namespace
