// The one reader of input files on real files: what it refuses to open, with the system's code
// where the system gave one, and how a file changed after the open fails the read, in the
// reader's words or the file's own.
#include "tools/common/input_file.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/scratch_folder.h"

namespace {

class InputFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.made()); }
  const Scratch scratch_{"input-file"};
  const std::string path_ = scratch_ / "input";
};

TEST_F(InputFileTest, OnlyARegularFileOpensAndARefusalSaysWhy) {
  ASSERT_EQ(mkdir((scratch_ / "folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((scratch_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char *name;
    unsigned long code;
    std::string text;
  } rows[] = {
      {"no such file", ENOENT, strerror(ENOENT)},
      {"folder", 0, "a directory, not a file"},
      {"fifo", 0, "not a regular file (a pipe or a device?): give it as a file"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    InputFile file;
    EXPECT_FALSE(file.Open(scratch_ / row.name));
    EXPECT_EQ(file.error().code, row.code);
    EXPECT_EQ(file.error().text, row.text);
    EXPECT_FALSE(file.is_open());
  }
}

// Read to its end, the file changed after the open: every change fails the read.
TEST_F(InputFileTest, AFileChangedWhileItIsReadFailsTheRead) {
  const struct {
    const char *name;
    std::function<void(const std::string &)> change;
    const char *text;
  } rows[] = {
      {"unchanged", [](const std::string &) {}, ""},
      {"grown", [](const std::string &p) { WriteFile(p, "winter\nsummer\nautumn\n"); },
       "the file grew while it was read"},
      {"shrunk", [](const std::string &p) { WriteFile(p, "winter\n"); },
       "the file shrank while it was read"},
      {"rewritten, the same size",
       [](const std::string &p) {
         WriteFile(p, "WINTER\nSUMMER\n");
         const struct timeval later[2] = {{1000000000, 0}, {1000000000, 0}};
         utimes(p.c_str(), later);
       },
       "the file changed while it was read"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (const char *words : {static_cast<const char *>(nullptr), "the list changed"}) {
      WriteFile(path_, "winter\nsummer\n");
      InputFile file(words);
      ASSERT_TRUE(file.Open(path_)) << file.error();
      EXPECT_EQ(file.size(), 14u);
      row.change(path_);
      std::vector<unsigned char> bytes(64);
      std::string read;
      size_t count = 0;
      bool done = true;
      while ((done = file.Read(bytes.data(), 5, &count)) && count > 0) {
        read.append(bytes.begin(), bytes.begin() + count);
      }
      const std::string expected = *row.text == 0 ? "" : words != nullptr ? words : row.text;
      EXPECT_EQ(done, expected.empty());
      EXPECT_EQ(file.error().text, expected);
      EXPECT_EQ(file.error().code, 0u);
      if (expected.empty()) EXPECT_EQ(read, "winter\nsummer\n");
    }
  }
}

}  // namespace
